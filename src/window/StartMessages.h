#pragma once

#include <QtGlobal>

// While the application object is made: Qt aborts when it finds no platform to show windows on
// (no display), after several lines that ask a player to reinstall the program. While this
// exists, Qt's messages are held back; should Qt give up on the platform, the program ends with
// one line on standard error that says why and how to start it, and exit status 1, as after any
// failure that ends it, before anything a library wrote to standard error past Qt meanwhile.
// Once this goes, what was held is said as it came.
class HeldStartMessages
{
public:
    HeldStartMessages();
    ~HeldStartMessages();
    HeldStartMessages(const HeldStartMessages&) = delete;
    HeldStartMessages& operator=(const HeldStartMessages&) = delete;

private:
    QtMessageHandler passOn_;
};
