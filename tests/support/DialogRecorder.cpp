/*
 * Routes message boxes and fatal exits into this object's own lists and counters through two
 * installed callbacks.
 */
#include "DialogRecorder.h"

#include "FatalReport.h"

DialogRecorder::DialogRecorder(QList<QMessageBox::StandardButton> answers)
    : answers_(std::move(answers))
{
    SetMessageResponder([this](const MessageRequest& request) {
        requests_.append(request);
        return answers_.isEmpty() ? QMessageBox::Ok : answers_.takeFirst();
    });
    SetFatalExit([this](int status) {
        ++fatalExits_;
        lastExitStatus_ = status;
    });
}

DialogRecorder::~DialogRecorder()
{
    // Both callbacks captured `this`, so they are replaced by empty ones before the members they
    // use are destroyed.
    SetMessageResponder({});
    SetFatalExit({});
}

QStringList DialogRecorder::texts() const
{
    QStringList result;
    for (const MessageRequest& request : requests_)
        result.append(request.text);
    return result;
}
