// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractSpinBox>

namespace zorelik {

// A whole number within a range. Only digits, "+" and "-" can be typed (and the decimal
// separator where fractions are allowed). The value is read from the text as typed, a
// non-number as the minimum; leaving the field brings it back into the range.
class SpinField : public QAbstractSpinBox {
    Q_OBJECT
  public:
    explicit SpinField(QWidget* parent = nullptr);

    void setRange(int minimum, int maximum);
    int minimum() const { return min_; }
    int maximum() const { return max_; }
    void setAllowFraction(bool on) { fraction_ = on; }

    int value() const;  // rounded to the nearest whole number, a tie to the even one
    QString text() const;
    void setValue(int v);  // clamped to the range; emits changed() only when the text changes

    // Room for four digits ("1000") or the widest number of the range, with the arrows.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString&) const override {}
    void stepBy(int steps) override;

  signals:
    void changed();
    void refused();

  protected:
    StepEnabled stepEnabled() const override;
    void focusOutEvent(QFocusEvent* e) override;

  private:
    bool parse(double* v) const;
    void setShown(const QString& text);

    int min_ = 0, max_ = 99;
    bool fraction_ = false;
};

}  // namespace zorelik
