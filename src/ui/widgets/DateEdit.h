// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/widgets/MaskedField.h"

#include <QDate>
#include <QWidget>

class QCalendarWidget;
class QToolButton;

namespace zorelik {

// A date as "dd.mm.yyyy", blanks for empty positions (never tested on leaving), with a button
// that opens a month calendar (weeks from Monday, Saturday and Sunday marked, today by default,
// month and day names in Russian).
//
// The rule only gets a date that can be evaluated: storedText() follows the field when all its
// positions make a valid date, or when it is wholly empty (the null date).
class DateEdit : public QWidget {
    Q_OBJECT
  public:
    explicit DateEdit(QWidget* parent = nullptr);

    QString fieldText() const;  // always ten characters, "." in places 3 and 6
    // The text also becomes the stored one (a valid or empty date in its written form).
    void setFieldText(const QString& text);
    const QString& storedText() const { return stored_; }
    bool storable() const;  // a valid date, or no digit at all
    void setDate(const QDate& day);

    MaskedField* edit() const { return edit_; }
    QToolButton* button() const { return button_; }
    QCalendarWidget* calendar() const { return calendar_; }  // null until first opened
    void openCalendar();

  signals:
    void changed();
    void refused();

  private:
    QDate shownDate() const;
    void followEdit();

    MaskedField* edit_;
    QToolButton* button_;
    QWidget* popup_ = nullptr;
    QCalendarWidget* calendar_ = nullptr;
    QString stored_ = QStringLiteral("  .  .    ");
};

}  // namespace zorelik
