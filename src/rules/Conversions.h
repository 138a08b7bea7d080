// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QString>
#include <QTime>

namespace zorelik {

// The program's integer conversion: leading blanks, optional sign, decimal digits or "$" and
// hex digits, 32-bit signed range. Throws AppError "'<text>' is not a valid integer value".
int StrToInt(const QString& text);

// Converts a five-character "HH:MM" time text (blanks around the numbers allowed, first hour
// digit may be blank). Throws AppError "'<text>' is not a valid time". Seconds are zero.
QTime StrToTime(const QString& text);

// Converts "dd.mm.yyyy" (blanks among the digits dropped; characters 3 and 6 ignored).
// An empty text gives a null QDate. Throws AppError "''<text>'' - неверная дата".
QDate StrToDate(const QString& text);

}  // namespace zorelik
