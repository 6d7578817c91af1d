#pragma once

#include <QString>

// What the tests that mount filesystem images of their own (ext4, NTFS) share: images on loop
// devices, mounted in a mount namespace of the test's own, so that its mounts go with it. Each
// returns "" when done, else what was missing, for SKIP_OR_FAIL_UNDER_CI. Root only. Linux only.

// Whether images can be mounted here: root, and loop devices.
QString LoopImagesUnavailable();

// Takes this process into a mount namespace of its own whose mounts are seen by no other.
QString EnterOwnMountNamespace();

// Makes the file `path` an image of `megabytes` MiB of zeros, for a filesystem to be made in.
QString MakeEmptyImage(const QString& path, int megabytes);

// Attaches `image` to a free loop device, which lets go of it by itself once no process holds
// the device open any more (a FUSE daemon that opened it, or this test should it end before).
// Sets `device` and returns its descriptor, or -1 with the reason in `problem`.
int AttachLoopDevice(const QString& image, QString& device, QString& problem);
