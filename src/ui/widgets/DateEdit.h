// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/widgets/MaskedField.h"

#include <QDate>
#include <QWidget>

class QCalendarWidget;
class QToolButton;

namespace zorelik {

// The digit positions of a date, "dd.mm.yyyy" with blanks for empty positions. An entry
// (MaskedField) is taken only when the positions make a valid date or are wholly empty (the null
// date): 31.02, 29.02 of a common year and year 0 are refused like a half-typed date.
class DateField : public MaskedField {
  public:
    explicit DateField(QWidget* parent = nullptr);

    QString fieldText() const;  // always ten characters, "." in places 3 and 6
    // The text also becomes the stored one (a valid or empty date in its written form).
    void setFieldText(const QString& text);
    const QString& storedText() const { return stored_; }
    bool storable() const;  // a valid date, or no digit at all

  protected:
    bool entryAcceptable() const override { return storable(); }
    int refusalSlot() const override;
    bool takeEntry() override;
    void restoreEntry() override;

  private:
    QString stored_ = QStringLiteral("  .  .    ");
};

// A date field with a button that opens a month calendar (weeks from Monday, Saturday and
// Sunday marked, today by default, month and day names in Russian). The rule only gets a
// date that can be evaluated: storedText() is the field's committed value.
class DateEdit : public QWidget {
    Q_OBJECT
  public:
    explicit DateEdit(QWidget* parent = nullptr);

    QString fieldText() const { return edit_->fieldText(); }
    void setFieldText(const QString& text) { edit_->setFieldText(text); }
    const QString& storedText() const { return edit_->storedText(); }
    bool storable() const { return edit_->storable(); }
    void setDate(const QDate& day);

    DateField* edit() const { return edit_; }
    QToolButton* button() const { return button_; }
    QCalendarWidget* calendar() const { return calendar_; }  // null until first opened
    void openCalendar();

  signals:
    void committed();  // storedText() changed
    void refused();

  private:
    QDate shownDate() const;

    DateField* edit_;
    QToolButton* button_;
    QWidget* popup_ = nullptr;
    QCalendarWidget* calendar_ = nullptr;
};

}  // namespace zorelik
