// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLineEdit>
#include <QString>
#include <QTimer>

namespace zorelik {

// A line edit of fixed digit positions between literal characters ("__:__", "__.__.____"):
// only digits go into a position, an empty position shows as the blank character, and
// editing never shifts the other positions. Subclasses turn the positions into their text.
//
// What the user types is an entry, which reaches the field's committed value (committed()) only
// once it is the value meant: when the field is left, on Enter, or after a pause in typing of
// PauseMs. An entry the subclass does not accept is never taken; leaving the field with it (or
// Enter) is refused: a beep, the focus and the cursor stay, and the error report says so. Esc
// (takeEscape) puts the committed value back.
class MaskedField : public QLineEdit {
    Q_OBJECT
  public:
    // Longer than the gap between two digits of a slow typist hunting for the next key, short
    // enough that a time typed and left alone is in the rule before the user looks away.
    static constexpr int PauseMs = 1500;

    // layout: "_" marks a digit position, anything else is shown as it is.
    MaskedField(const QString& layout, QChar blank, QWidget* parent = nullptr);

    int slotCount() const { return int(slots_.size()); }
    QChar slotAt(int i) const { return slots_[i]; }  // null for an empty position
    bool slotEmpty(int i) const { return slots_[i].isNull(); }

    // Program-set positions: emits changed() only when a position really changes. Drops an
    // entry in progress.
    void setSlots(const QString& digits);  // one character per position, non-digits empty
    // True once the user has changed a position since the program last set them or the field
    // last took an entry: an entry is in progress.
    bool isUserModified() const { return userModified_; }
    void putCursorOnSlot(int i);

    // Takes the entry in progress when it is acceptable; with refuse, refuses one that is not.
    // True when no entry is left in progress.
    bool commitEntry(bool refuse);
    // The committed value back in place of the entry in progress, quietly (a rule shown in the
    // fields replaces what was being typed for another).
    void dropEntry();
    // Esc in the field: the committed value comes back. True when there was an entry to undo.
    bool takeEscape();
    bool refusalPending() const { return refusalPending_; }

    static QString invalidInputMessage();

  signals:
    void changed();    // any change of the positions, typed or set
    void committed();  // the committed value changed: an entry taken, or the program set it
    void refused();    // a keystroke or an entry that cannot go into the field (a beep)

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

    // The subclass's value: whether the positions make one, where the cursor goes when they do
    // not, taking them as the committed value (true when that changed it), and putting the
    // committed value back into the positions.
    virtual bool entryAcceptable() const { return true; }
    virtual int refusalSlot() const { return 0; }
    virtual bool takeEntry() { return false; }
    virtual void restoreEntry() {}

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
    void acceptEntry();
    void refuseEntry();

    QString layout_;
    QChar blank_;
    QList<int> slotPos_;  // character index of each position in the display
    QList<QChar> slots_;
    bool userModified_ = false;
    bool refusalPending_ = false;
    int generation_ = 0;  // counts the program's settings of the positions
    QTimer pause_;
};

}  // namespace zorelik
