// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/MaskedField.h"

#include "ui/ErrorReport.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QKeyEvent>

namespace zorelik {

// Keeps the digits in slots_, apart from the text shown: the editing keys change slots_, and
// render() rebuilds the display from them and layout_. userEdit() then compares the positions with
// those before the key, and a difference opens an entry and restarts pause_. The entry closes
// through commitEntry(), called on Enter, after the pause or on loss of focus, or through
// setSlots() and dropEntry(), which discard it. Loss of focus leaves a refusal to the event loop,
// and generation_ tells whether the positions were set anew meanwhile.
MaskedField::MaskedField(const QString& layout, QChar blank, QWidget* parent)
    : QLineEdit(parent), layout_(layout), blank_(blank) {
    // For "__:__" the positions are characters 0, 1, 3 and 4, so position 2 is the first digit
    // after the colon.
    for (int i = 0; i < layout_.size(); ++i)
        if (layout_[i] == u'_') slotPos_ << i;
    slots_.fill(QChar(), slotPos_.size());
    // The line edit's own editing paths (context menu, drops, input methods) would bypass the
    // positions; keys are all handled here.
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    setDragEnabled(false);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setMaxLength(int(layout_.size()));
    render(0);
    // A new start() begins the interval again, so the timeout comes PauseMs after the last change.
    // It commits without refusing: a half-typed entry stays in progress with no beep.
    pause_.setSingleShot(true);
    pause_.setInterval(PauseMs);
    connect(&pause_, &QTimer::timeout, this, [this] { commitEntry(false); });
}

QString MaskedField::invalidInputMessage() {
    return QStringLiteral("Введено неверное значение.  Нажмите Esc для отмены изменений");
}

QString MaskedField::slotString() const {
    QString s;
    for (QChar c : slots_) s += c.isNull() ? QChar(u' ') : c;
    return s;
}

void MaskedField::render(int cursor) {
    QString shown = layout_;
    for (int i = 0; i < slotPos_.size(); ++i)
        shown[slotPos_[i]] = slots_[i].isNull() ? blank_ : slots_[i];
    // setText() moves the cursor to the end, so the cursor has to be set after it.
    if (shown != text()) setText(shown);
    setCursorPosition(cursor);
}

void MaskedField::setSlots(const QString& digits) {
    QList<QChar> next(slots_.size());
    for (int i = 0; i < next.size() && i < digits.size(); ++i)
        if (digits[i].isDigit() && digits[i].unicode() < 128) next[i] = digits[i];
    // Cleared before the comparison below: setting the very digits the user has typed still ends
    // the entry and cancels a refusal waiting in the event loop, though changed() is not emitted.
    userModified_ = false;
    refusalPending_ = false;
    ++generation_;
    pause_.stop();
    if (next == slots_) return;
    slots_ = next;
    render(cursorPosition());
    emit changed();
}

void MaskedField::putCursorOnSlot(int i) {
    deselect();
    setCursorPosition(cursorOfSlot(i));
}

int MaskedField::slotIndexAtOrAfter(int cursor) const {
    for (int i = 0; i < slotPos_.size(); ++i)
        if (slotPos_[i] >= cursor) return i;
    return -1;
}

int MaskedField::slotIndexBefore(int cursor) const {
    for (int i = int(slotPos_.size()) - 1; i >= 0; --i)
        if (slotPos_[i] < cursor) return i;
    return -1;
}

void MaskedField::refuse() {
    QApplication::beep();
    emit refused();
}

void MaskedField::clearSelection() {
    if (!hasSelectedText()) return;
    // Selecting characters 1 to 3 of "09:30" gives from 1 and to 4, which empties positions 1 and
    // 2 and passes over the colon. The display keeps the old digits until the caller runs
    // userEdit().
    const int from = selectionStart(), to = from + selectedText().size();
    for (int i = 0; i < slotPos_.size(); ++i)
        if (slotPos_[i] >= from && slotPos_[i] < to) slots_[i] = QChar();
    deselect();
    setCursorPosition(from);
}

void MaskedField::userEdit(const QString& before, int cursor) {
    render(cursor);
    if (slotString() == before) return;
    userModified_ = true;
    pause_.start();
    emit changed();
}

void MaskedField::acceptEntry() {
    pause_.stop();
    // Cleared before committed() goes out, so a handler that asks isUserModified() finds no entry.
    userModified_ = false;
    refusalPending_ = false;
    if (takeEntry()) emit committed();
}

bool MaskedField::commitEntry(bool refuse) {
    if (!userModified_) return true;
    if (entryAcceptable()) {
        acceptEntry();
        return true;
    }
    if (refuse) refuseEntry();
    return false;
}

void MaskedField::refuseEntry() {
    pause_.stop();
    QApplication::beep();
    // userModified_ stays set: the refused digits remain an entry that can be corrected, or undone
    // with Esc.
    refusalPending_ = true;
    emit refused();
    if (!hasFocus()) setFocus(Qt::OtherFocusReason);
    putCursorOnSlot(refusalSlot());
    // The report is modal: it waits until the focus change in progress has finished.
    QTimer::singleShot(0, this, [] { ShowErrorReport(invalidInputMessage()); });
}

void MaskedField::dropEntry() {
    if (!userModified_ && !refusalPending_) return;
    restoreEntry();
    userModified_ = false;
    refusalPending_ = false;
    ++generation_;
    pause_.stop();
}

bool MaskedField::takeEscape() {
    if (!userModified_ && !refusalPending_) return false;
    dropEntry();
    putCursorOnSlot(0);
    return true;
}

void MaskedField::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    if (!userModified_ || commitEntry(false)) return;
    // Switching windows or opening a popup is no leaving of the field.
    if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason) return;
    // Decided once the event that took the focus has run: a click on another rule shows that
    // rule, which drops this entry, and nothing is left to refuse over the rule now shown.
    const int generation = generation_;
    // acceptEntry() leaves generation_ as it is, so userModified_ is tested too: an entry taken in
    // between is not refused.
    QTimer::singleShot(0, this, [this, generation] {
        if (generation == generation_ && userModified_) refuseEntry();
    });
}

void MaskedField::typeDigit(QChar d) {
    const int i = slotIndexAtOrAfter(cursorPosition());
    if (i < 0) {
        refuse();
        return;
    }
    slots_[i] = d;
    // After position 1 of "__:__" the cursor goes to 3, past the colon. After the last position it
    // goes to 5, where slotIndexAtOrAfter() gives -1 and a further digit is refused.
    const int next = i + 1 < slotPos_.size() ? slotPos_[i + 1] : int(layout_.size());
    setCursorPosition(next);
}

void MaskedField::keyPressEvent(QKeyEvent* e) {
    // Taken before anything is cleared, so replacing a selected 9 with a 9 counts as no change.
    const QString before = slotString();
    if (e == QKeySequence::Copy || e == QKeySequence::SelectAll ||
        e == QKeySequence::MoveToNextChar || e == QKeySequence::MoveToPreviousChar ||
        e == QKeySequence::MoveToStartOfLine || e == QKeySequence::MoveToEndOfLine ||
        e == QKeySequence::MoveToStartOfBlock || e == QKeySequence::MoveToEndOfBlock ||
        e == QKeySequence::SelectNextChar || e == QKeySequence::SelectPreviousChar ||
        e == QKeySequence::SelectStartOfLine || e == QKeySequence::SelectEndOfLine ||
        e == QKeySequence::SelectStartOfBlock || e == QKeySequence::SelectEndOfBlock) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    if (e == QKeySequence::Cut) {
        copy();
        clearSelection();
        userEdit(before, cursorPosition());
        return;
    }
    if (e == QKeySequence::Paste) {
        const QString pasted = QApplication::clipboard()->text();
        clearSelection();
        // Pasting "12:30" at the start of an empty "__:__" fills in 1 and 2 and stops at the colon
        // with a beep; the digits already placed stay.
        for (QChar c : pasted) {
            if (!c.isDigit() || c.unicode() >= 128) {
                refuse();
                break;
            }
            typeDigit(c);
        }
        userEdit(before, cursorPosition());
        return;
    }
    if (e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete) {
        if (hasSelectedText()) {
            clearSelection();
        } else {
            // In "09:30" with the cursor at 3, Backspace empties position 1, the 9, and puts the
            // cursor at 1; Delete empties position 2, the 3, and leaves the cursor where it is.
            const int i = e->key() == Qt::Key_Backspace ? slotIndexBefore(cursorPosition())
                                                        : slotIndexAtOrAfter(cursorPosition());
            if (i >= 0) {
                slots_[i] = QChar();
                setCursorPosition(e->key() == Qt::Key_Backspace ? slotPos_[i] : cursorPosition());
            }
        }
        userEdit(before, cursorPosition());
        return;
    }
    const QString typed = e->text();
    const bool printable = !typed.isEmpty() && typed[0].isPrint() &&
                           !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && userModified_) {
        commitEntry(true);
        return;
    }
    if (!printable) {
        // Tab, Enter, Esc and the rest belong to the window.
        e->ignore();
        return;
    }
    if (typed.size() != 1 || !typed[0].isDigit() || typed[0].unicode() >= 128) {
        refuse();
        return;
    }
    const int cursor = hasSelectedText() ? selectionStart() : cursorPosition();
    clearSelection();
    setCursorPosition(cursor);
    typeDigit(typed[0]);
    userEdit(before, cursorPosition());
}

}  // namespace zorelik
