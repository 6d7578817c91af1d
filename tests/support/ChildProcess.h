#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

#include <sys/types.h>

// Runs `work` in a forked child of this (single-threaded) test and returns the bytes it
// returns, so that a test can do there what it must not do to itself: enter a mount namespace
// of its own, lower a resource limit, become another user. Unix only.
struct ChildOutcome {
    bool ran = false;  // the child ended normally after `work`
    QByteArray output; // what `work` returned
    QString problem;   // why the child did not run, or how it ended
};
ChildOutcome RunInChild(const std::function<QByteArray()>& work);

// The user and group "nobody", whom root's tests become to be refused as a player would be.
constexpr uid_t Nobody = 65534;
constexpr gid_t NobodysGroup = 65534;

// Drops this process's rights to those of nobody: no supplementary groups, then the group, then
// the user. For a child of RunInChild; false when the system refuses any step.
bool BecomeNobody();

// The id of a process that has ended: what a crashed installation leaves in its file's name.
qint64 EndedProcess();
