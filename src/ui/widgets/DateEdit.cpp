// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/DateEdit.h"

#include "rules/AppError.h"
#include "rules/Conversions.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLocale>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

namespace zorelik {

namespace {
// Turns masked digit slots into a "dd.MM.yyyy" text and back, and lets a popup calendar fill them.
// Text from a caller, a picked day or a restored entry passes through setFieldText, which fills
// the slots, updates stored_ and signals a change. What the user types stays in the slots until
// takeEntry copies it to stored_. The outer widget forwards the field's signals and builds its
// calendar on first use.
constexpr int kAt[] = {0, 1, 3, 4, 6, 7, 8, 9};  // the positions' places in the text
}

// The mask's eight blanks, the entries of kAt and the dots in fieldText must agree, as slot
// numbers index kAt directly.
DateField::DateField(QWidget* parent) : MaskedField(QStringLiteral("__.__.____"), u' ', parent) {}

QString DateField::fieldText() const {
    QString text = QStringLiteral("  .  .    ");
    for (int i = 0; i < slotCount(); ++i)
        if (!slotEmpty(i)) text[kAt[i]] = slotAt(i);
    return text;
}

// Places missing from a short text become blanks: "12" fills slots 0 and 1 only. Text that is not
// storable is kept in stored_ as given.
void DateField::setFieldText(const QString& text) {
    QString digits;
    for (int i : kAt) digits += i < text.size() ? text[i] : QChar(u' ');
    const QString before = stored_;
    stored_ = text;
    setSlots(digits);
    if (storable()) stored_ = fieldText();
    if (stored_ != before) emit committed();
}

bool DateField::storable() const {
    int filled = 0;
    for (int i = 0; i < slotCount(); ++i) filled += slotEmpty(i) ? 0 : 1;
    if (filled == 0) return true;
    if (filled < slotCount()) return false;
    // The evaluation's own conversion decides what a valid date is.
    try {
        return StrToDate(fieldText()).isValid();
    } catch (const AppError&) {
        return false;
    }
}

// Checked in order: the first empty slot, then month, then year. 31.13.2024 gives slot 2, the
// month's first digit; 31.02.2023 passes both checks and gives 0, the day.
int DateField::refusalSlot() const {
    for (int i = 0; i < slotCount(); ++i)
        if (slotEmpty(i)) return i;
    const QString t = fieldText();
    const int month = t.mid(3, 2).toInt(), year = t.mid(6, 4).toInt();
    if (month < 1 || month > 12) return 2;
    if (year < 1) return 4;
    return 0;  // no such day in that month
}

bool DateField::takeEntry() {
    const QString text = fieldText();
    if (text == stored_) return false;
    stored_ = text;
    return true;
}

// The stored text goes back in unchanged, so setFieldText finds no difference and does not emit
// committed.
void DateField::restoreEntry() {
    const QString back = stored_;
    setFieldText(back);
}

DateEdit::DateEdit(QWidget* parent)
    : QWidget(parent), edit_(new DateField(this)), button_(new QToolButton(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(edit_, 1);
    row->addWidget(button_);
    button_->setObjectName(QStringLiteral("calendarButton"));
    button_->setText(QStringLiteral("…"));
    button_->setToolTip(QStringLiteral("Календарь"));
    button_->setFocusPolicy(Qt::NoFocus);
    button_->setFixedWidth(16);
    setFocusProxy(edit_);
    connect(edit_, &MaskedField::committed, this, &DateEdit::committed);
    connect(edit_, &MaskedField::refused, this, &DateEdit::refused);
    connect(button_, &QToolButton::clicked, this, &DateEdit::openCalendar);
}

// A null date formats to an empty string, which blanks every slot.
void DateEdit::setDate(const QDate& day) {
    setFieldText(day.toString(QStringLiteral("dd.MM.yyyy")));
}

QDate DateEdit::shownDate() const {
    const QDate d = QDate::fromString(fieldText(), QStringLiteral("dd.MM.yyyy"));
    return d.isValid() ? d : QDate::currentDate();
}

void DateEdit::openCalendar() {
    if (!popup_) {
        popup_ = new QWidget(this, Qt::Popup);
        auto* box = new QVBoxLayout(popup_);
        box->setContentsMargins(1, 1, 1, 1);
        calendar_ = new QCalendarWidget(popup_);
        // Month and day names in Russian, whatever the session's language.
        calendar_->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
        calendar_->setFirstDayOfWeek(Qt::Monday);
        calendar_->setGridVisible(true);
        QTextCharFormat weekend;
        weekend.setForeground(Qt::red);
        calendar_->setWeekdayTextFormat(Qt::Saturday, weekend);
        calendar_->setWeekdayTextFormat(Qt::Sunday, weekend);
        box->addWidget(calendar_);
        connect(calendar_, &QCalendarWidget::activated, this, [this](QDate day) {
            popup_->hide();
            setDate(day);
        });
        // A double click can reach both handlers; setting the same day again leaves the stored
        // text as it is, so committed is not repeated.
        connect(calendar_, &QCalendarWidget::clicked, this, [this](QDate day) {
            popup_->hide();
            setDate(day);
        });
    }
    calendar_->setSelectedDate(shownDate());
    popup_->adjustSize();
    // A popup is a top-level window placed in screen coordinates, hence the mapping of this
    // widget's bottom left corner.
    popup_->move(mapToGlobal(QPoint(0, height())));
    popup_->show();
    calendar_->setFocus(Qt::PopupFocusReason);
}

}  // namespace zorelik
