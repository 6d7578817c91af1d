#pragma once

#include <QString>

#include <exception>
#include <functional>

class FileFailure;
class QWidget;

// The one place where a failure that no handler guards ends up: a modal stop box that says
// which file failed, why, and what the user can do, after which the program ends at once
// with a non-zero status.
void ReportFatalFailure(QWidget* parent, std::exception_ptr failure);

QString FatalReportText(const FileFailure& failure);
QString FatalReportText(std::exception_ptr failure);

inline constexpr int FatalExitStatus = 1;

// Ends the process; tests put a recorder in its place. An empty function restores the default.
using FatalExit = std::function<void(int status)>;
void SetFatalExit(FatalExit exit);
