// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/TextField.h"

#include <QApplication>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QValidator>

namespace zorelik {

bool FitsCodePage(QStringView text) {
    // The encoder puts a substitute in place of what it cannot map without always saying so:
    // a character fits when it comes back from the bytes unchanged.
    QStringEncoder encoder("windows-1251");
    QStringDecoder decoder("windows-1251");
    const QByteArray bytes = encoder.encode(text);
    const QString back = decoder.decode(bytes);
    return !encoder.hasError() && !decoder.hasError() && back == text;
}

namespace {

// Judges each edit, whatever way it came (typing, pasting, dropping, an input method): an
// edit that would add a refused character is turned down whole.
class RefusingValidator : public QValidator {
  public:
    explicit RefusingValidator(TextField* field) : QValidator(field), field_(field) {}
    State validate(QString& input, int&) const override {
        if (field_->refusedCount(input) <= field_->refusedCount(field_->lastText()))
            return Acceptable;
        QApplication::beep();
        emit field_->refused();
        return Invalid;
    }

  private:
    TextField* field_;
};

}  // namespace

TextField::TextField(QWidget* parent) : QLineEdit(parent) {
    setValidator(new RefusingValidator(this));
    // The line edit changes its text before it asks the validator; what an edit adds is
    // judged against the text before it.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& t) { last_ = t; });
}

int TextField::refusedCount(QStringView text) const {
    int n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (refusedChars_.contains(c)) {
            ++n;
        } else if (c.unicode() < 0x80 || (c.unicode() >= 0x410 && c.unicode() <= 0x44F)) {
            // ASCII and the Russian alphabet: all in the code page, and most of what is typed.
        } else if (c.isHighSurrogate() && i + 1 < text.size()) {
            ++n;
            ++i;
        } else if (!FitsCodePage(text.sliced(i, 1))) {
            ++n;
        }
    }
    return n;
}

}  // namespace zorelik
