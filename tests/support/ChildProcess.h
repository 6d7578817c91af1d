#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Runs `work` in a forked child of this (single-threaded) test and returns the bytes it
// returns, so that a test can do there what it must not do to itself: enter a mount namespace
// of its own, lower a resource limit, become another user. Unix only.
struct ChildOutcome {
    bool ran = false;  // the child ended normally after `work`
    QByteArray output; // what `work` returned
    QString problem;   // why the child did not run, or how it ended
};
ChildOutcome RunInChild(const std::function<QByteArray()>& work);
