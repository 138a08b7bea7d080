// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/widgets/MaskedField.h"

namespace zorelik {

// A time of day as HH:MM with "#" for an empty position. The tens of hours may stay empty.
//
// The rule only ever gets a time of day the user has finished: storedText() changes when an
// entry is committed (MaskedField) whose three required positions are filled with hours up to 23
// and minutes up to 59, or when the program sets the field. Overwriting 09:30 with 08:55 thus
// never passes 08:30 to the rule, and 29:23 never reaches it.
class TimeField : public MaskedField {
    Q_OBJECT
  public:
    explicit TimeField(QWidget* parent = nullptr);

    // The four positions without ":", an empty first position written as "0" ("09:30" and
    // "#9:30" -> "0930"); an empty field gives an empty text. Any other empty position is a
    // blank ("09:#0" -> "09 0"), which storedText() never takes.
    QString fieldText() const;
    // Laid out from the right: the last two characters are the minutes ("930" -> "#9:30").
    // The text becomes the stored one as it is (a file's "2923" too, which the evaluation
    // reports); a complete one in its written form ("930" -> "0930").
    void setFieldText(const QString& text);
    // What the rule holds for this field: the last committed entry, or what was last set.
    const QString& storedText() const { return stored_; }
    // Whether the three required positions are filled.
    bool complete() const { return firstEmptyRequired() < 0; }
    // Complete, with hours 0-23 and minutes 0-59.
    bool validTime() const;

  protected:
    bool entryAcceptable() const override { return validTime(); }
    int refusalSlot() const override;
    bool takeEntry() override;
    void restoreEntry() override;

  private:
    int firstEmptyRequired() const;  // -1 when every required position is filled
    int digit(int i) const { return slotEmpty(i) ? 0 : slotAt(i).unicode() - u'0'; }

    QString stored_;
};

}  // namespace zorelik
