// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/TimeField.h"

#include "ui/ErrorReport.h"

#include <QApplication>
#include <QFocusEvent>
#include <QTimer>

namespace zorelik {

TimeField::TimeField(QWidget* parent) : MaskedField(QStringLiteral("__:__"), u'#', parent) {
    // Connected before anyone else, so that the field's listeners see the new stored text.
    connect(this, &MaskedField::changed, this, &TimeField::followEdit);
}

QString TimeField::invalidInputMessage() {
    return QStringLiteral("Введено неверное значение.  Нажмите Esc для отмены изменений");
}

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
    for (int k = 0; k < n; ++k) digits[slotCount() - 1 - k] = text[text.size() - 1 - k];
    refusalPending_ = false;
    // Set before the positions, whose change signal the rule's store follows.
    stored_ = text;
    setSlots(digits);
    if (complete()) stored_ = fieldText();
}

void TimeField::followEdit() {
    if (!complete()) return;
    stored_ = fieldText();
    refusalPending_ = false;
}

bool TimeField::takeEscape() {
    if (!refusalPending_) return false;
    const QString back = stored_;
    setFieldText(back);
    putCursorOnSlot(0);
    return true;
}

int TimeField::firstEmptyRequired() const {
    for (int i = 1; i < slotCount(); ++i)
        if (slotEmpty(i)) return i;
    return -1;
}

void TimeField::focusOutEvent(QFocusEvent* e) {
    MaskedField::focusOutEvent(e);
    // Switching windows or opening a popup is no leaving of the field.
    if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason) return;
    const int empty = firstEmptyRequired();
    if (!isUserModified() || empty < 0) return;
    QApplication::beep();
    refusalPending_ = true;
    emit refused();
    setFocus(Qt::OtherFocusReason);
    putCursorOnSlot(empty);
    // The report is modal: it waits until the focus change in progress has finished.
    QTimer::singleShot(0, this, [] { ShowErrorReport(invalidInputMessage()); });
}

}  // namespace zorelik
