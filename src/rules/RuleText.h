// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

namespace zorelik {

inline constexpr int MaxRules = 21;

// Returns the field that starts at the 1-based `position` and ends before the first character
// of `delimiters`, and moves `position` past that delimiter (or to length + 1 at the end).
// Never fails: past the end every field is empty.
QString ExtractField(const QString& text, int& position, QStringView delimiters);
// The same without a copy, for readers that run on every tick; the view lives as long as text.
QStringView ExtractFieldView(QStringView text, int& position, QStringView delimiters);

// "Правило <n>,F,0000-2359,0:1111111,0,0,1:"
QString NewRuleText(int n);

// Sets the Enabled character (the one after the first ",") to "T" or "F" in place.
// A text with no "," after the name, or nothing after that ",", is left unchanged; returns
// whether the text held an Enabled position.
bool SetRuleEnabled(QString& text, bool enabled);

}  // namespace zorelik
