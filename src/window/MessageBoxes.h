#pragma once

#include <QMessageBox>

#include <functional>

// Every message box of the program passes through here, so that tests can answer them.
struct MessageRequest {
    QWidget* parent = nullptr;
    QMessageBox::Icon icon = QMessageBox::Critical;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::Ok;
};

using MessageResponder = std::function<QMessageBox::StandardButton(const MessageRequest&)>;

// Shows the box modally and returns the button pressed, or asks the responder if one is set.
QMessageBox::StandardButton AskUser(const MessageRequest& request);
// Tests install a responder in place of real dialogs; an empty one restores them.
void SetMessageResponder(MessageResponder responder);

// The program's message: title "ZRV", stop icon, OK and Cancel with OK the default.
QMessageBox::StandardButton ShowMessage(QWidget* parent, const QString& text);
