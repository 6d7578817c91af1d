/*
 * Sets application-wide values through static Qt calls, so windows without their own icon use this
 * one.
 */
#include "ProgramIdentity.h"
#include "ProgramIcon.h"

#include <QApplication>

void SetProgramIdentity()
{
    QApplication::setApplicationName(QStringLiteral("ZRV"));
    QGuiApplication::setDesktopFileName(QStringLiteral(ZRV_APP_ID));
    QApplication::setWindowIcon(ProgramIcon());
}
