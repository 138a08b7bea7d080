// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/widgets/MaskedField.h"

namespace zorelik {

// A time of day as HH:MM with "#" for an empty position. The tens of hours may stay empty;
// leaving the field after a change with another position empty is refused.
//
// The rule only ever gets a complete time: storedText() changes when the three required
// positions are filled (or the program sets the field), so a half-typed entry never reaches
// the evaluation. Esc after a refusal puts the stored time back (takeEscape).
class TimeField : public MaskedField {
    Q_OBJECT
  public:
    explicit TimeField(QWidget* parent = nullptr);

    // The four positions without ":", an empty first position written as "0" ("09:30" and
    // "#9:30" -> "0930"); an empty field gives an empty text. Any other empty position is a
    // blank ("09:#0" -> "09 0"), which storedText() never takes.
    QString fieldText() const;
    // Laid out from the right: the last two characters are the minutes ("930" -> "#9:30").
    // The text becomes the stored one; a complete time in its written form ("930" -> "0930").
    void setFieldText(const QString& text);
    // What the rule holds for this field: the last complete entry, or what was last set.
    const QString& storedText() const { return stored_; }
    // Whether the three required positions are filled.
    bool complete() const { return firstEmptyRequired() < 0; }

    // Esc in the field after the refusal: the stored time comes back. True when taken.
    bool takeEscape();
    bool refusalPending() const { return refusalPending_; }

    static QString invalidInputMessage();

  protected:
    void focusOutEvent(QFocusEvent* e) override;

  private:
    int firstEmptyRequired() const;  // -1 when every required position is filled
    void followEdit();

    QString stored_;
    bool refusalPending_ = false;
};

}  // namespace zorelik
