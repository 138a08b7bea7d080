#pragma once

#include "ui/widgets/MaskedField.h"

namespace zorelik {

// A time of day as HH:MM with "#" for an empty position. The tens of hours may stay empty;
// leaving the field after a change with another position empty is refused.
class TimeField : public MaskedField {
    Q_OBJECT
  public:
    explicit TimeField(QWidget* parent = nullptr);

    // The four positions without ":": empty positions at the front are dropped, any other
    // empty one is a blank ("09:30" -> "0930", "#9:30" -> "930", "09:#0" -> "09 0").
    QString fieldText() const;
    // Laid out from the right: the last two characters are the minutes ("930" -> "#9:30").
    void setFieldText(const QString& text);

    static QString invalidInputMessage();

  protected:
    void focusOutEvent(QFocusEvent* e) override;

  private:
    int firstEmptyRequired() const;  // -1 when every required position is filled
};

}  // namespace zorelik
