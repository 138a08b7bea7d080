// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLineEdit>
#include <QString>

namespace zorelik {

// A line edit of fixed digit positions between literal characters ("__:__", "__.__.____"):
// only digits go into a position, an empty position shows as the blank character, and
// editing never shifts the other positions. Subclasses turn the positions into their text.
class MaskedField : public QLineEdit {
    Q_OBJECT
  public:
    // layout: "_" marks a digit position, anything else is shown as it is.
    MaskedField(const QString& layout, QChar blank, QWidget* parent = nullptr);

    int slotCount() const { return int(slots_.size()); }
    QChar slotAt(int i) const { return slots_[i]; }  // null for an empty position
    bool slotEmpty(int i) const { return slots_[i].isNull(); }

    // Program-set positions: emits changed() only when a position really changes.
    void setSlots(const QString& digits);  // one character per position, non-digits empty
    // True once the user has changed a position since the program last set them.
    bool isUserModified() const { return userModified_; }
    void putCursorOnSlot(int i);

  signals:
    void changed();
    void refused();  // a keystroke that cannot go into the field (the field beeps)

  protected:
    void keyPressEvent(QKeyEvent* e) override;

  private:
    int slotIndexAtOrAfter(int cursor) const;
    int slotIndexBefore(int cursor) const;
    int cursorOfSlot(int i) const { return slotPos_[i]; }
    void typeDigit(QChar d);
    void clearSelection();
    void refuse();
    void render(int cursor);
    void userEdit(const QString& before, int cursor);
    QString slotString() const;

    QString layout_;
    QChar blank_;
    QList<int> slotPos_;  // character index of each position in the display
    QList<QChar> slots_;
    bool userModified_ = false;
};

}  // namespace zorelik
