#include "StartMessages.h"

#include "FatalReport.h"
#include "RawStandardError.h"

#include <QList>
#include <QMessageLogContext>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace
{

struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

std::mutex heldLock;
QList<HeldMessage> held;

// Qt's lines that only say a platform plugin was found but could not be loaded; the reason is
// in the plugin's own line before.
bool onlyNamesThePlugin(const HeldMessage& message)
{
    return message.category == "qt.qpa.plugin";
}

// The line said when no platform could be had: the reason is the first thing Qt said before it
// gave up, or its own last word when it said nothing else.
QString noPlatformLine(const QString& firstMessage, bool displayNamed)
{
    const QString reason = displayNamed
                               ? firstMessage.simplified()
                               : QStringLiteral("neither DISPLAY nor WAYLAND_DISPLAY is set");
    return QStringLiteral("zrv: the window cannot be shown (%1): start ZRV in a desktop session, "
                          "or with DISPLAY or WAYLAND_DISPLAY naming a display")
        .arg(reason);
}

bool displayNamed()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    const std::lock_guard<std::mutex> lock(heldLock);
    if (type != QtFatalMsg) {
        held.append({type, QByteArray(context.category), text});
        return;
    }
    // The only fatal failure while the application object is made: no platform.
    QString first = text.section(u'\n', 0, 0);
    for (const HeldMessage& message : held) {
        if (!onlyNamesThePlugin(message) && !message.text.trimmed().isEmpty()) {
            first = message.text;
            break;
        }
    }
    // The program's line first, then what a library wrote past Qt (the Wayland library's line
    // when there is no compositor's socket): a failed write has nowhere else to go.
    ReleaseRawStandardError(noPlatformLine(first, displayNamed()).toLocal8Bit() + '\n');
    // At once: Qt is half made, and nothing of the program's has begun.
    std::_Exit(FatalExitStatus);
}

} // namespace

HeldStartMessages::HeldStartMessages() : passOn_(qInstallMessageHandler(holdMessage))
{
    HoldRawStandardError();
}

HeldStartMessages::~HeldStartMessages()
{
    qInstallMessageHandler(passOn_);
    ReleaseRawStandardError();
    QList<HeldMessage> messages;
    {
        const std::lock_guard<std::mutex> lock(heldLock);
        messages.swap(held);
    }
    for (const HeldMessage& message : messages) {
        const QMessageLogger logger(nullptr, 0, nullptr, message.category.constData());
        const QByteArray text = message.text.toUtf8();
        switch (message.type) {
        case QtDebugMsg:
            logger.debug("%s", text.constData());
            break;
        case QtInfoMsg:
            logger.info("%s", text.constData());
            break;
        case QtWarningMsg:
            logger.warning("%s", text.constData());
            break;
        case QtCriticalMsg:
        case QtFatalMsg:
            logger.critical("%s", text.constData());
            break;
        }
    }
}
