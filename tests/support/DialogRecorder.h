#pragma once

#include "MessageBoxes.h"

#include <QList>
#include <QStringList>

// Answers every message box while it lives, with the answers given in turn (OK when they run
// out), records what each box said, and records a fatal exit instead of ending the process.
class DialogRecorder
{
public:
    explicit DialogRecorder(QList<QMessageBox::StandardButton> answers = {});
    ~DialogRecorder();
    DialogRecorder(const DialogRecorder&) = delete;
    DialogRecorder& operator=(const DialogRecorder&) = delete;

    const QList<MessageRequest>& requests() const { return requests_; }
    QStringList texts() const;
    int fatalExits() const { return fatalExits_; }
    int lastExitStatus() const { return lastExitStatus_; }
    void answerNext(QMessageBox::StandardButton answer) { answers_.append(answer); }

private:
    QList<QMessageBox::StandardButton> answers_;
    QList<MessageRequest> requests_;
    int fatalExits_ = 0;
    int lastExitStatus_ = 0;
};
