/*
 * Runs work in a forked child and brings its bytes back through a pipe, so that a crash or a
 * change of user stays out of the calling process. The child reports by its exit status; the
 * parent reads the pipe to its end, then collects the child. BecomeNobody changes the process that
 * calls it, and EndedProcess yields the number of a child already collected.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
bool writeAll(int fd, const QByteArray& bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}
} // namespace

ChildOutcome RunInChild(const std::function<QByteArray()>& work)
{
    ChildOutcome outcome;
    int fds[2];
    if (::pipe(fds) != 0) {
        outcome.problem = QStringLiteral("pipe: ") + QString::fromLocal8Bit(std::strerror(errno));
        return outcome;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        outcome.problem = QStringLiteral("fork: ") + QString::fromLocal8Bit(std::strerror(errno));
        ::close(fds[0]);
        ::close(fds[1]);
        return outcome;
    }
    if (child == 0) {
        ::close(fds[0]);
        // 3 stands for an exception in the child's work, 2 for output that could not be written.
        int status = 3;
        try {
            status = writeAll(fds[1], work()) ? 0 : 2;
        } catch (...) {
        }
        // At once: the child must not run the parent's exit handlers or test framework.
        ::_exit(status);
    }
    ::close(fds[1]);
    char buffer[4096];
    // Reads to the end before waiting: a child with more output than the pipe holds would block,
    // and the two would wait for each other.
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        outcome.output.append(buffer, n);
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    outcome.ran = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!outcome.ran)
        outcome.problem =
            WIFEXITED(status)
                ? QStringLiteral("the child ended with status %1").arg(WEXITSTATUS(status))
                : QStringLiteral("the child ended by signal %1").arg(WTERMSIG(status));
    return outcome;
}

bool BecomeNobody()
{
    // The user changes last, since the right to change the groups goes with it.
    return ::setgroups(0, nullptr) == 0 && ::setgid(NobodysGroup) == 0 && ::setuid(Nobody) == 0;
}

qint64 EndedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return child;
}
