// The floor for the start-up time: a Qt program with the same window and controls as the
// real one (their places, fonts and an icon), built the plainest way, and no catalogue.
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace
{
// Rows are filled by position, so the order of these fields must match the order of the values in
// the table below.
struct Control {
    enum Kind { Label, Frame, List, Button } kind;
    int parent;                   // index of the frame it stands in, or -1 for the window
    int left, top, width, height; // pixels
    const char* text;
    bool visible;
    qreal points; // 0: the window's font
    bool italic;
};

// A row's parent is a position in this same table, counted from 0, so a frame must stand before
// the controls inside it. Places are relative to the parent: the first list, at 9, 15 in the frame
// at 18, 27, lands at 27, 42 in the window.
const Control Controls[] = {
    {Control::Label, -1, 192, 3, 190, 19, "Select the plane you'll fly:", true, 9.75, false},
    {Control::Frame, -1, 18, 27, 247, 160, "AIR FORCE / COUNTRY:", true, 0, false},
    {Control::List, 1, 9, 15, 226, 21, "", true, 0, false},
    {Control::Frame, -1, 285, 27, 238, 163, "FIGHTER:", false, 0, false},
    {Control::List, 3, 18, 15, 202, 21, "", true, 0, false},
    {Control::Frame, -1, 18, 204, 121, 130, "YEAR: ", false, 0, false},
    {Control::List, 5, 9, 18, 103, 21, "", true, 0, false},
    {Control::Label, -1, 153, 219, 100, 100, "", false, 0, false},
    {Control::Button, -1, 357, 207, 103, 37, "Load Gunsight", false, 8.25, false},
    {Control::Label, -1, 291, 258, 235, 25, "", false, 9.75, false},
    {Control::Button, -1, 357, 297, 103, 34, "EXIT", false, 12, true},
    {Control::Button, -1, 165, 327, 79, 37, "Reset", true, 9.75, false},
    {Control::Label, -1, 420, 342, 109, 19, "2026", true, 9.75, true},
};
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Widgets need the application object to exist first; declared after it, the window is also
    // destroyed before it, and deletes its child controls then.
    QWidget window;
    window.setWindowTitle(QStringLiteral("  ZRV "));
    window.setFixedSize(541, 367);
    QPixmap icon(32, 32);
    icon.fill(Qt::yellow);
    window.setWindowIcon(QIcon(icon));
    const QString family = QStringLiteral("Liberation Sans");
    QFont windowFont(family);
    windowFont.setPointSizeF(8.25);
    window.setFont(windowFont);
    // Holds one pointer per finished row, in table order, without owning the widgets.
    std::vector<QWidget*> made;
    for (const Control& c : Controls) {
        QWidget* parent = c.parent < 0 ? &window : made.at(c.parent);
        // Each kind must set this in the switch, since it is dereferenced right after.
        QWidget* widget = nullptr;
        switch (c.kind) {
        case Control::Label:
            widget = new QLabel(QString::fromUtf8(c.text), parent);
            break;
        case Control::Frame:
            widget = new QGroupBox(QString::fromUtf8(c.text), parent);
            break;
        case Control::List: {
            auto* list = new QComboBox(parent);
            list->setEditable(true);
            widget = list;
            break;
        }
        case Control::Button:
            widget = new QPushButton(QString::fromUtf8(c.text), parent);
            break;
        }
        widget->setGeometry(c.left, c.top, c.width, c.height);
        // At 0 no font is set, so the control inherits the window's 8.25 points; bold and italic
        // apply only to rows with a size.
        if (c.points > 0) {
            QFont font(family);
            font.setPointSizeF(c.points);
            font.setBold(true);
            font.setItalic(c.italic);
            widget->setFont(font);
        }
        // A control marked visible inside a hidden frame, such as the fighter list, stays unseen
        // until its frame is shown.
        widget->setVisible(c.visible);
        made.push_back(widget);
    }
    window.show();
    return app.exec();
}
