#include "FormProbe.h"
#include "MessageBoxes.h"
#include "TestCatalogue.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QProxyStyle>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QWindow>

// How the window looks at the screen's scale (QT_SCALE_FACTOR, set for each run of the test):
// the preview and the message boxes.
class TestForm1Looks : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void previewIsScaledSmoothly_data();
    void previewIsScaledSmoothly();
    void messageBoxesLookLikeTheWindow();
    void messageBoxMadeLargerCentresItsContent_data();
    void messageBoxMadeLargerCentresItsContent();

private:
    std::unique_ptr<TestCatalogue> catalogue_;
};

namespace
{

// A shape in black on white with no shade between, as a 128-pixel preview of a sight is drawn.
QByteArray HardEdgedPreview(const QString& shape)
{
    QImage picture(128, 128, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::black, 3));
    if (shape == QLatin1String("circle"))
        painter.drawEllipse(QRect(14, 14, 100, 100));
    else
        painter.drawLine(QPoint(0, 0), QPoint(127, 90));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "BMP");
    return bytes;
}

// The style of a desktop that puts icons on dialog buttons, as GNOME's and KDE's do.
class IconButtonsStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

void TestForm1Looks::init()
{
    catalogue_ = std::make_unique<TestCatalogue>();
    catalogue_->write(QStringLiteral("countries.txt"), "RAF\r\n");
    catalogue_->write(QStringLiteral("years.txt"), "1940\r\n");
    catalogue_->write(QStringLiteral("RAF.txt"), "Spitfire,1940,GM2\r\n");
    catalogue_->write(QStringLiteral("Sights/GM2.spt"), "GM2");
    catalogue_->writePicture(QStringLiteral("Nopic.bmp"), qRgb(128, 128, 128));
}

void TestForm1Looks::cleanup()
{
    DeleteAllForms();
    catalogue_.reset();
}

void TestForm1Looks::previewIsScaledSmoothly_data()
{
    QTest::addColumn<QString>("shape");
    QTest::newRow("circle") << QStringLiteral("circle");
    QTest::newRow("slanted line") << QStringLiteral("line");
}

// The preview, 128 pixels drawn into a frame of 98 at any scale, is scaled smoothly: its
// hard edges come out with shades of grey between black and white, not as stairs of black and
// white pixels alone, as the screen shows it (the window grabbed at the screen's scale).
void TestForm1Looks::previewIsScaledSmoothly()
{
    QFETCH(QString, shape);
    catalogue_->write(QStringLiteral("Sights/GM2.bmp"), HardEdgedPreview(shape));
    auto* form = new Form1;
    form->Form_Load();
    Pick(form, "Combo1", QStringLiteral("RAF"));
    Pick(form, "Combo2", QStringLiteral("Spitfire"));
    Pick(form, "Combo3", QStringLiteral("1940"));
    auto* preview = ControlOf<QLabel>(form, "Image1");
    QVERIFY(preview->isVisible());
    const qreal scale = preview->devicePixelRatioF();
    QCOMPARE(scale, qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble());
    const QImage shown = preview->grab(preview->contentsRect()).toImage();
    QCOMPARE(shown.size(), (preview->contentsRect().size().toSizeF() * scale).toSize());
    int shades = 0;
    int dark = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const int grey = qGray(shown.pixel(x, y));
            shades += grey > 16 && grey < 240;
            dark += grey <= 16;
        }
    QVERIFY2(dark > 0, "the preview shows no black at all");
    QVERIFY2(
        shades * 4 > dark,
        qPrintable(QStringLiteral("%1 pixels of shades beside %2 black").arg(shades).arg(dark)));
}

// A message box has the window's font, not the desktop's, and its buttons carry no icons,
// though the desktop's style would give them some.
void TestForm1Looks::messageBoxesLookLikeTheWindow()
{
    const QString styleBefore = QApplication::style()->name();
    QApplication::setStyle(new IconButtonsStyle);
    const auto restoreStyle = qScopeGuard([&] { QApplication::setStyle(styleBefore); });
    auto* form = new Form1;
    form->Form_Load();
    const QString windowFamily = QFontInfo(form->font()).family();
    // The machine's default font must be another, or a box that kept it would pass.
    QVERIFY2(QFontInfo(QApplication::font()).family() != windowFamily, qPrintable(windowFamily));
    QString labelFamily;
    QStringList buttonsWithIcons;
    int buttons = 0;
    QElapsedTimer waited;
    waited.start();
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                poll.stop();
                if (const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
                    labelFamily = QFontInfo(label->font()).family();
                for (QAbstractButton* button : box->buttons()) {
                    ++buttons;
                    if (!button->icon().isNull())
                        buttonsWithIcons.append(button->text());
                }
                box->done(QMessageBox::Cancel);
                return;
            }
        if (waited.hasExpired(5000)) {
            poll.stop();
            QCoreApplication::exit(1);
        }
    });
    poll.start();
    ShowMessage(form, QStringLiteral("No plane/year match found!"));
    poll.stop();
    QCOMPARE(labelFamily, windowFamily);
    QCOMPARE(buttons, 2);
    QCOMPARE(buttonsWithIcons, QStringList());
}

void TestForm1Looks::messageBoxMadeLargerCentresItsContent_data()
{
    QTest::addColumn<Qt::WindowState>("state");
    QTest::newRow("maximized") << Qt::WindowMaximized;
    QTest::newRow("full screen") << Qt::WindowFullScreen;
}

// A message box made larger (a compositor's maximize) takes the size given and keeps its
// text, icon and buttons together in its middle.
void TestForm1Looks::messageBoxMadeLargerCentresItsContent()
{
    QFETCH(Qt::WindowState, state);
    auto* form = new Form1;
    form->Form_Load();
    QSize given;
    QRect content;
    QSize normal;
    QRect normalContent;
    // Where the box's text, icon and buttons are, together.
    const auto contentOf = [](const QMessageBox* box) {
        QRect area;
        for (const QWidget* child :
             box->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (child->isVisible())
                area |= child->geometry();
        return area;
    };
    QElapsedTimer waited;
    waited.start();
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                poll.stop();
                normal = box->size();
                normalContent = contentOf(box);
                // The platform gives the box the screen's size, as a compositor would.
                box->windowHandle()->setWindowStates(state);
                // Whether it grew is checked below, with the sizes in the message.
                (void)QTest::qWaitFor([&] { return box->size() != normal; }, 2000);
                QTest::qWait(20);
                given = box->size();
                content = contentOf(box);
                box->done(QMessageBox::Cancel);
                return;
            }
        if (waited.hasExpired(5000)) {
            poll.stop();
            QCoreApplication::exit(1);
        }
    });
    poll.start();
    ShowMessage(form, QStringLiteral("No plane/year match found!"));
    poll.stop();
    QVERIFY(normal.isValid());
    QVERIFY2(given.width() > normal.width() + 100 && given.height() > normal.height() + 100,
             qPrintable(QStringLiteral("%1 x %2").arg(given.width()).arg(given.height())));
    QCOMPARE(content.size(), normalContent.size());
    QVERIFY2(qAbs(content.left() - (given.width() - 1 - content.right())) <= 1,
             qPrintable(QStringLiteral("content at %1, %2 %3 x %4 in %5 x %6")
                            .arg(content.x())
                            .arg(content.y())
                            .arg(content.width())
                            .arg(content.height())
                            .arg(given.width())
                            .arg(given.height())));
    QVERIFY2(qAbs(content.top() - (given.height() - 1 - content.bottom())) <= 1,
             qPrintable(QStringLiteral("content at %1, %2 %3 x %4 in %5 x %6")
                            .arg(content.x())
                            .arg(content.y())
                            .arg(content.width())
                            .arg(content.height())
                            .arg(given.width())
                            .arg(given.height())));
}

QTEST_MAIN(TestForm1Looks)
#include "tst_form1_looks.moc"
