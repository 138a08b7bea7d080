// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "rules/AppError.h"

#include <QString>
#include <exception>
#include <functional>

namespace zorelik {

// The application's error report: a modal box with the message ("." appended unless it ends
// with "." or a character before it), the application title as caption, a stop icon and OK.
QString ErrorReportText(const QString& message);
// The executable's file name without its folder, cut before its first ".", every character
// after the first in lower case: the report's caption and the taskbar button's text.
QString ApplicationTitle(const QString& exePath);
void ShowErrorReport(const QString& message);

// Tests replace the modal box with a recorder; an empty function restores the box.
void SetErrorReportSink(std::function<void(const QString&)> sink);

// Every handler the event loop calls runs through this: an error ends the handler and is
// reported, and the program goes on.
template <class F>
void Guarded(F&& handler) {
    try {
        handler();
    } catch (const AppError& e) {
        ShowErrorReport(e.message());
    } catch (const std::exception& e) {
        ShowErrorReport(QString::fromUtf8(e.what()));
    }
}

}  // namespace zorelik
