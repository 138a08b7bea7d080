#include "ui/widgets/TimeField.h"

#include "ui/ErrorReport.h"

#include <QApplication>
#include <QFocusEvent>
#include <QTimer>

namespace zorelik {

TimeField::TimeField(QWidget* parent) : MaskedField(QStringLiteral("__:__"), u'#', parent) {}

QString TimeField::invalidInputMessage() {
    return QStringLiteral("Введено неверное значение.  Нажмите Esc для отмены изменений");
}

QString TimeField::fieldText() const {
    QString text;
    for (int i = 0; i < slotCount(); ++i) {
        if (slotEmpty(i) && text.isEmpty()) continue;
        text += slotEmpty(i) ? QChar(u' ') : slotAt(i);
    }
    return text;
}

void TimeField::setFieldText(const QString& text) {
    QString digits(slotCount(), u' ');
    const int n = qMin(int(text.size()), slotCount());
    for (int k = 0; k < n; ++k) digits[slotCount() - 1 - k] = text[text.size() - 1 - k];
    setSlots(digits);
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
    emit refused();
    setFocus(Qt::OtherFocusReason);
    putCursorOnSlot(empty);
    // The report is modal: it waits until the focus change in progress has finished.
    QTimer::singleShot(0, this, [] { ShowErrorReport(invalidInputMessage()); });
}

}  // namespace zorelik
