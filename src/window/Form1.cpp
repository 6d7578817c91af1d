#include "Form1.h"

#include "ChoiceBox.h"
#include "CountryFile.h"
#include "FatalReport.h"
#include "FileLookup.h"
#include "FixedSizeWindow.h"
#include "Fonts.h"
#include "GunsightInstall.h"
#include "MessageBoxes.h"
#include "NameList.h"
#include "PreviewLabel.h"
#include "PreviewPicture.h"
#include "ProgramIcon.h"
#include "Twips.h"

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

namespace
{

QFont windowFont(const QString& family, qreal points, bool italic = false, bool bold = true)
{
    QFont font(family);
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

// A frame's caption sits on its top border line, so that the list placed below the caption
// clears it, whatever the widget style draws by default.
const char* const FrameStyle = "QGroupBox { border: 1px solid palette(mid); margin-top: 0.6em; }"
                               "QGroupBox::title { subcontrol-origin: margin; left: 6px;"
                               " padding: 0 2px; }";

// The window's one size; given more room, its controls keep their places to one another in
// its middle.
constexpr QSize ContentSize(Twips(8115), Twips(5505));

QPoint contentOffset(QSize windowSize)
{
    return QPoint((windowSize.width() - ContentSize.width()) / 2,
                  (windowSize.height() - ContentSize.height()) / 2);
}

template <typename Control> Control* place(Control* control, const char* name, QRect twipsGeometry)
{
    control->setObjectName(QLatin1String(name));
    control->setGeometry(twipsGeometry);
    return control;
}

} // namespace

template <typename Steps> void Form1::runHandler(Steps&& steps)
{
    try {
        steps();
    } catch (...) {
        ReportFatalFailure(this, std::current_exception());
    }
}

Form1::Form1(QWidget* parent) : QWidget(parent)
{
    InstallFontSubstitutes();
    setObjectName(QStringLiteral("Form1"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("  ZRV "));
    setWindowIcon(ProgramIcon());
    setFixedSize(ContentSize);
    HoldFixedSize(this);
    // The default font of such windows, which the controls without a font of their own use.
    setFont(WindowFont());
    buildControls();
    setTabOrder();
}

void Form1::buildControls()
{
    const QString sansSerif = QStringLiteral("MS Sans Serif");

    Label1 = place(new QLabel(QStringLiteral("Select the plane you'll fly:"), this), "Label1",
                   TwipsRect(2880, 45, 2850, 285));
    Label1->setFont(windowFont(sansSerif, 9.75));

    Frame1 = place(new QGroupBox(QStringLiteral("AIR FORCE / COUNTRY:"), this), "Frame1",
                   TwipsRect(270, 405, 3705, 2400));
    Combo1 = place(new ChoiceBox(Frame1), "Combo1", TwipsRect(135, 225, 3390, 315));

    Frame2 = place(new QGroupBox(QStringLiteral("FIGHTER:"), this), "Frame2",
                   TwipsRect(4275, 405, 3570, 2445));
    Combo2 = place(new ChoiceBox(Frame2), "Combo2", TwipsRect(270, 225, 3030, 315));

    Frame3 = place(new QGroupBox(QStringLiteral("YEAR: "), this), "Frame3",
                   TwipsRect(270, 3060, 1815, 1950));
    Combo3 = place(new ChoiceBox(Frame3), "Combo3", TwipsRect(135, 270, 1545, 315));

    Image1 = place(new PreviewLabel(this), "Image1", TwipsRect(2295, 3285, 1500, 1500));
    Image1->setFrameStyle(QFrame::Box | QFrame::Plain);

    Command1 = place(new QPushButton(QStringLiteral("Load Gunsight"), this), "Command1",
                     TwipsRect(5355, 3105, 1545, 555));
    Command1->setFont(windowFont(sansSerif, 8.25));

    Label2 = place(new QLabel(this), "Label2", TwipsRect(4365, 3870, 3525, 375));
    Label2->setFont(windowFont(sansSerif, 9.75));
    Label2->setAlignment(Qt::AlignCenter);
    // It shows a sight's name, which is text, whatever markup it looks like.
    Label2->setTextFormat(Qt::PlainText);
    Label2->setFrameStyle(QFrame::Box | QFrame::Plain);
    QPalette resultPalette = Label2->palette();
    resultPalette.setColor(QPalette::Window, resultPalette.color(QPalette::Base));
    Label2->setPalette(resultPalette);
    Label2->setAutoFillBackground(true);

    Command2 = place(new QPushButton(QStringLiteral("EXIT"), this), "Command2",
                     TwipsRect(5355, 4455, 1545, 510));
    Command2->setFont(windowFont(QStringLiteral("Arial"), 12, true));

    Command3 = place(new QPushButton(QStringLiteral("Reset"), this), "Command3",
                     TwipsRect(2475, 4905, 1185, 555));
    Command3->setFont(windowFont(sansSerif, 9.75));

    Label3 = place(new QLabel(QStringLiteral("\u00A9 ZRV 2026"), this), "Label3",
                   TwipsRect(6300, 5130, 1635, 285));
    Label3->setFont(windowFont(sansSerif, 9.75, true));
    Label3->setAlignment(Qt::AlignCenter);
    QPalette creditPalette = Label3->palette();
    creditPalette.setColor(QPalette::WindowText, QColor(0, 0, 192));
    Label3->setPalette(creditPalette);

    for (QGroupBox* frame : {Frame1, Frame2, Frame3})
        frame->setStyleSheet(QLatin1String(FrameStyle));

    // A screen reader announces each list by its frame's caption.
    const std::pair<QGroupBox*, ChoiceBox*> framedLists[] = {
        {Frame1, Combo1}, {Frame2, Combo2}, {Frame3, Combo3}};
    for (const auto& [frame, list] : framedLists) {
        QString name = frame->title().trimmed();
        if (name.endsWith(u':'))
            name.chop(1);
        list->setAccessibleName(name);
    }
    Image1->setAccessibleName(QStringLiteral("Sight preview"));

    for (QWidget* hidden :
         std::initializer_list<QWidget*>{Frame2, Frame3, Image1, Command1, Label2, Command2})
        hidden->hide();

    connect(Combo1, &QComboBox::activated, this, &Form1::Combo1_Click);
    connect(Combo2, &QComboBox::activated, this, &Form1::Combo2_Click);
    connect(Combo3, &QComboBox::activated, this, &Form1::Combo3_Click);
    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Form1::Command3_Click);
}

void Form1::resizeEvent(QResizeEvent* event)
{
    const QPoint shift = contentOffset(event->size()) -
                         contentOffset(event->oldSize().isValid() ? event->oldSize() : ContentSize);
    if (!shift.isNull())
        for (QWidget* control : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            control->move(control->pos() + shift);
    QWidget::resizeEvent(event);
}

void Form1::setTabOrder()
{
    // Only the lists and buttons take focus; their order follows the window's tab indexes.
    const QWidget* const order[] = {Combo2, Command1, Combo1, Combo3, Command2, Command3};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        QWidget::setTabOrder(const_cast<QWidget*>(order[i]), const_cast<QWidget*>(order[i + 1]));
}

void Form1::appendEntries(ChoiceBox* list, const NameList& names)
{
    list->appendEntries(names.entries);
    if (names.failure)
        throw *names.failure;
}

void Form1::Form_Load()
{
    runHandler([this] {
        show();
        Combo1->setFocus();
        // Opened once: every later lookup and the install go through these folders, whatever
        // a link on the path to them is pointed at later.
        state_.folders = StartFolders();
        const FolderLayout& folders = state_.folders;
        appendEntries(Combo1, ReadNameList(FindCatalogueFile(folders, CatalogueName::CountriesList,
                                                             FileRole::ListFile)));
        appendEntries(Combo3, ReadNameList(FindCatalogueFile(folders, CatalogueName::YearsList,
                                                             FileRole::ListFile)));
    });
}

void Form1::Combo1_Click()
{
    runHandler([this] {
        state_.CurrentCountry = Combo1->pickedEntry();
        Combo2->clear();
        Combo2->clearEditText();
        FighterList list;
        try {
            list = ReadFighterList(countryFile());
        } catch (const FileFailure& failure) {
            list.failure = failure;
        }
        Combo2->appendEntries(list.fighters);
        if (!list.failure) {
            Frame2->show();
            return;
        }
        const QString message = CountryFileNotFound(*list.failure)
                                    ? QStringLiteral("Country file not found!")
                                    : QStringLiteral("Country file may be corrupted!");
        if (ShowMessage(this, message) == QMessageBox::Ok) {
            Frame1->hide();
            Command3->setFocus();
        }
    });
}

FoundFile Form1::countryFile() const
{
    return FindCatalogueFile(state_.folders,
                             state_.CurrentCountry + CatalogueName::CountryExtension,
                             FileRole::CountryFile);
}

void Form1::Combo2_Click()
{
    runHandler([this] {
        state_.CurrentFighter = Combo2->pickedEntry();
        Frame3->show();
    });
}

void Form1::Combo3_Click()
{
    runHandler([this] {
        state_.CurrentYear = Combo3->pickedEntry();
        // Unguarded: a country file that went missing or bad since it was chosen is fatal.
        const std::optional<QString> sight =
            FindSight(countryFile(), state_.CurrentFighter, state_.CurrentYear);
        if (!sight) {
            if (ShowMessage(this, QStringLiteral("No plane/year match found!")) == QMessageBox::Ok)
                Command3->setFocus();
            return;
        }
        state_.CurrentSight = *sight;
        LoadPreview();
    });
}

void Form1::LoadPreview()
{
    Image1->show();
    QImage picture;
    try {
        picture =
            ReadPreviewPicture(FindSightFile(state_.folders, state_.CurrentSight,
                                             CatalogueName::PictureExtension, FileRole::Preview),
                               FileRole::Preview);
    } catch (const FileFailure&) {
        // Missing or unreadable alike: the placeholder, never the picture of an earlier sight
        // while "Load Gunsight" would install this one. The placeholder itself is unguarded.
        picture = ReadPreviewPicture(
            FindCatalogueFile(state_.folders, CatalogueName::Placeholder, FileRole::Placeholder),
            FileRole::Placeholder);
    }
    Image1->setPixmap(QPixmap::fromImage(picture));
    Command1->show();
    Command1->setFocus();
}

void Form1::Command1_Click()
{
    runHandler([this] {
        // Both found as Windows finds them: the new gunsight takes the old one's name.
        const QString notOnDisk =
            InstallGunsight(FindSightFile(state_.folders, state_.CurrentSight,
                                          CatalogueName::SightExtension, FileRole::Sight),
                            state_.folders);
        // The new gunsight is in place, but until its name is on the disk a power cut may
        // bring back the old one: the label says no more than holds.
        Label2->setText(state_.CurrentSight +
                        (notOnDisk.isEmpty() ? QStringLiteral(" Loaded")
                                             : QStringLiteral(" Loaded, not yet safe on disk")));
        Label2->setToolTip(notOnDisk);
        Label2->show();
        Command2->show();
        Command2->setFocus();
    });
}

void Form1::Command2_Click()
{
    QCoreApplication::quit();
}

void Form1::Command3_Click()
{
    runHandler([this] {
        // No data file stays open from one event to the next, so none needs closing here.
        hide();
        deleteLater();
        auto* reloaded = new Form1;
        reloaded->Form_Load();
    });
}
