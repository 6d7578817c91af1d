#pragma once

#include <QTest>

// For a test whose fault cannot be made here (no root, no loop device, no namespace): under CI
// (CI=true), where every fault must be made, the test fails and names what was missing;
// elsewhere it is skipped with that reason, and scripts/test lists it at the end.
#define SKIP_OR_FAIL_UNDER_CI(reason)                                                              \
    do {                                                                                           \
        const QString cannot_ = (reason);                                                          \
        if (qEnvironmentVariable("CI") == QLatin1String("true"))                                   \
            QFAIL(qPrintable(QStringLiteral("under CI this fault must be made, but ") + cannot_)); \
        QSKIP(qPrintable(cannot_));                                                                \
    } while (false)
