// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/TimeField.h"

namespace zorelik {

// Gives the masked positions the meaning of a time: stored_ holds the committed text, takeEntry()
// replaces it with a valid entry, and restoreEntry() lays it out again.
TimeField::TimeField(QWidget* parent) : MaskedField(QStringLiteral("__:__"), u'#', parent) {}

QString TimeField::fieldText() const {
    QString text;
    for (int i = 0; i < slotCount(); ++i) {
        if (slotEmpty(i) && text.isEmpty() && (i > 0 || slotEmpty(1))) continue;
        // An empty tens of hours is a leading zero: "930" would read as 93:0, not 9:30.
        text += slotEmpty(i) ? QChar(i == 0 ? u'0' : u' ') : slotAt(i);
    }
    return text;
}

void TimeField::setFieldText(const QString& text) {
    QString digits(slotCount(), u' ');
    const int n = qMin(int(text.size()), slotCount());
    // "930" fills the string from its end and leaves a blank in front.
    for (int k = 0; k < n; ++k) digits[slotCount() - 1 - k] = text[text.size() - 1 - k];
    const QString before = stored_;
    // Set before setSlots(), whose changed() may lead a handler to read storedText().
    stored_ = text;
    setSlots(digits);
    if (complete()) stored_ = fieldText();
    if (stored_ != before) emit committed();
}

bool TimeField::validTime() const {
    return complete() && digit(0) * 10 + digit(1) <= 23 && digit(2) * 10 + digit(3) <= 59;
}

int TimeField::refusalSlot() const {
    if (const int empty = firstEmptyRequired(); empty >= 0) return empty;
    // With no required position empty, hours up to 23 leave the minutes at fault: 12:75 gives
    // position 2.
    return digit(0) * 10 + digit(1) > 23 ? 0 : 2;
}

bool TimeField::takeEntry() {
    const QString text = fieldText();
    if (text == stored_) return false;
    stored_ = text;
    return true;
}

void TimeField::restoreEntry() {
    // A copy, because setFieldText() assigns stored_ while its parameter is still in use.
    const QString back = stored_;
    setFieldText(back);
}

int TimeField::firstEmptyRequired() const {
    for (int i = 1; i < slotCount(); ++i)
        if (slotEmpty(i)) return i;
    return -1;
}

}  // namespace zorelik
