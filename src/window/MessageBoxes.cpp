#include "MessageBoxes.h"

#include "FixedSizeWindow.h"
#include "Fonts.h"

#include <QAbstractButton>
#include <QLayout>

namespace
{
MessageResponder& responder()
{
    static MessageResponder instance;
    return instance;
}
} // namespace

void SetMessageResponder(MessageResponder newResponder)
{
    responder() = std::move(newResponder);
}

QMessageBox::StandardButton AskUser(const MessageRequest& request)
{
    if (responder())
        return responder()(request);
    QMessageBox box(request.icon, request.title, request.text, request.buttons, request.parent);
    box.setDefaultButton(request.defaultButton);
    // Names and paths are shown as written, never read as markup.
    box.setTextFormat(Qt::PlainText);
    HoldFixedSize(&box);
    // Given more room (a maximize that comes all the same), its content stays together in the
    // middle rather than spread over the room.
    if (QLayout* layout = box.layout())
        layout->setAlignment(Qt::AlignCenter);
    // The window's font, not the desktop's; and buttons of text alone, whose icons would crowd
    // the text at any scale but 1.
    box.setFont(WindowFont());
    for (QAbstractButton* button : box.buttons())
        button->setIcon(QIcon());
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QMessageBox::StandardButton ShowMessage(QWidget* parent, const QString& text)
{
    return AskUser({parent, QMessageBox::Critical, QStringLiteral("ZRV"), text,
                    QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok});
}
