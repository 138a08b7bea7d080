// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace zorelik {

// The rule list of the editor, as the settings' load fills it and the scheduler follows it.
// The rule editor implements it; tests use plain doubles.
class RuleList {
  public:
    virtual ~RuleList() = default;
    // Appends one row; set by the program, so it raises no change handling.
    virtual void addRuleRow(const QString& name, bool checked) = 0;
    // Selects a row, raising no click handling; -1 for none.
    virtual void selectRuleRow(int row) = 0;
    virtual int selectedRow() const = 0;
    // Shows rule index in the fields (which stores and saves it); throws AppError.
    virtual void ShowRule(int index) = 0;
    // The state of the selected rule as the tick found it, shown over its fields.
    virtual void showRuleState(const QString& caption) = 0;
    // The load's choice of a signal for the rule shown (before any is shown) and for new
    // rules; the list keeps the options' ringOnEvent as the user changes it.
    virtual void setRingOnEvent(bool on) = 0;
};

}  // namespace zorelik
