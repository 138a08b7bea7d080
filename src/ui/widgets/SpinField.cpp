// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/SpinField.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QLocale>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <algorithm>
#include <climits>
#include <cmath>

namespace zorelik {

// Treats the line edit's text as the value: value() parses it anew at each call, and setValue()
// writes it through setShown(). Typing is checked by character in validate(), so the text may be
// no number or lie outside the range until focusOutEvent() or a step corrects it. changed()
// follows the text, not the number.
SpinField::SpinField(QWidget* parent) : QAbstractSpinBox(parent) {
    setAccelerated(true);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    connect(lineEdit(), &QLineEdit::textChanged, this, &SpinField::changed);
    setShown(QString::number(min_));
}

void SpinField::setRange(int minimum, int maximum) {
    min_ = minimum;
    max_ = maximum;
    // Brings the shown number into the new range: 120 becomes 99 under 0 to 99. The minimum must
    // not exceed the maximum, as std::clamp() requires.
    setValue(value());
}

QString SpinField::text() const {
    return lineEdit()->text();
}

bool SpinField::parse(double* v) const {
    const QString t = text();
    bool ok = false;
    if (fraction_) {
        *v = QLocale().toDouble(t, &ok);
        // Where the locale's separator is a comma, "1.5" can still be read here, with the point.
        if (!ok) *v = t.toDouble(&ok);
    } else {
        *v = double(t.toLongLong(&ok));
    }
    return ok && std::isfinite(*v);
}

int SpinField::value() const {
    double v = 0;
    if (!parse(&v)) return min_;
    // Values typed beyond the range are kept while the field is being edited, but never beyond
    // what the rule text can read back.
    v = std::nearbyint(std::clamp(v, double(INT_MIN), double(INT_MAX)));
    return int(v);
}

QSize SpinField::sizeHint() const {
    ensurePolished();
    const QFontMetrics fm(lineEdit()->font());
    // At least four digits: a value typed beyond the range stays in view until it is left.
    int digit = 0;
    for (char16_t d = u'0'; d <= u'9'; ++d) digit = std::max(digit, fm.horizontalAdvance(QChar(d)));
    int text = 4 * digit;
    for (int v : {min_, max_}) text = std::max(text, fm.horizontalAdvance(QString::number(v)));
    text += 2;  // the cursor after the last digit
    QStyleOptionSpinBox opt;
    initStyleOption(&opt);
    const QSize contents(text, lineEdit()->sizeHint().height());
    return style()->sizeFromContents(QStyle::CT_SpinBox, &opt, contents, this);
}

void SpinField::setShown(const QString& text) {
    // Writing equal text would move the cursor for nothing.
    if (lineEdit()->text() != text) lineEdit()->setText(text);
}

void SpinField::setValue(int v) {
    setShown(QString::number(std::clamp(v, min_, max_)));
}

QValidator::State SpinField::validate(QString& input, int&) const {
    const QChar point = QLocale().decimalPoint().at(0);
    // Characters are judged, not the number: "+-5" passes, and parse() then fails on it, so it
    // counts as the minimum.
    for (QChar c : input) {
        const bool ok = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' ||
                        (fraction_ && (c == point || c == u'.'));
        if (!ok) {
            QApplication::beep();
            emit const_cast<SpinField*>(this)->refused();
            return QValidator::Invalid;
        }
    }
    return QValidator::Acceptable;
}

void SpinField::stepBy(int steps) {
    // Clamped before the step: with 500 typed in a range up to 99, one step down gives 98, not 99.
    setValue(std::clamp(value(), min_, max_) + steps);
    selectAll();
}

QAbstractSpinBox::StepEnabled SpinField::stepEnabled() const {
    const int v = value();
    StepEnabled e = StepNone;
    if (v < max_) e |= StepUpEnabled;
    if (v > min_) e |= StepDownEnabled;
    return e;
}

void SpinField::focusOutEvent(QFocusEvent* e) {
    QAbstractSpinBox::focusOutEvent(e);
    if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason) return;
    double v = 0;
    // Text that reads as a number within the range stays as typed, so "1.5" survives where
    // fractions are allowed.
    if (!parse(&v) || value() < min_ || value() > max_) setValue(value());
}

}  // namespace zorelik
