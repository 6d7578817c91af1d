/*
 * Gives a test a filesystem image to mount apart from the machine's own mounts. The steps build on
 * each other: the check for root and loop devices, a private mount namespace, a file of zeros,
 * then the device that presents that file as a disk. Failures travel back as text, not as
 * exceptions.
 */
#include "LoopImages.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <linux/loop.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

QString LoopImagesUnavailable()
{
    if (::geteuid() != 0)
        return QStringLiteral("loop devices and mounts need root; this test runs as another user");
    if (!QFile::exists(QStringLiteral("/dev/loop-control")))
        return QStringLiteral("this machine has no loop devices (/dev/loop-control)");
    return {};
}

QString EnterOwnMountNamespace()
{
    // A new namespace copies the mounts with their sharing, so without the recursive private mark
    // a mount made here could spread back.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr))
        return QStringLiteral("no mount namespace for this test (%1)").arg(qt_error_string(errno));
    return {};
}

QString MakeEmptyImage(const QString& path, int megabytes)
{
    QFile image(path);
    // Widened before the multiplication: 2048 MiB is 2147483648 bytes, one more than an int holds.
    if (!image.open(QIODevice::WriteOnly) || !image.resize(qint64(megabytes) * 1024 * 1024))
        return QStringLiteral("no image can be made at %1: %2").arg(path, image.errorString());
    image.close();
    return {};
}

int AttachLoopDevice(const QString& image, QString& device, QString& problem)
{
    const int backing = ::open(QFile::encodeName(image).constData(), O_RDWR | O_CLOEXEC);
    const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    int loop = -1;
    // Another program may take the free device first: then the next one.
    for (int tries = 0; backing >= 0 && control >= 0 && loop < 0 && tries < 10; ++tries) {
        const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
        if (number < 0)
            break;
        device = QStringLiteral("/dev/loop%1").arg(number);
        loop = ::open(QFile::encodeName(device).constData(), O_RDWR | O_CLOEXEC);
        if (loop < 0)
            break;
        loop_info64 info{};
        info.lo_flags = LO_FLAGS_AUTOCLEAR;
        if (::ioctl(loop, LOOP_SET_FD, backing) == 0) {
            // Without the autoclear flag the device would stay attached after its last user, so a
            // failure here detaches the image again.
            if (::ioctl(loop, LOOP_SET_STATUS64, &info) == 0)
                break;
            ::ioctl(loop, LOOP_CLR_FD, 0);
        }
        ::close(loop);
        loop = -1;
        if (errno != EBUSY)
            break;
    }
    if (loop < 0)
        problem = QStringLiteral("no loop device for the image (%1)").arg(qt_error_string(errno));
    // The attached device keeps its own reference to the image; only `loop` must stay open until
    // something else holds the device.
    if (backing >= 0)
        ::close(backing);
    if (control >= 0)
        ::close(control);
    return loop;
}
