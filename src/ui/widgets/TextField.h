// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLineEdit>
#include <QString>
#include <QStringView>

namespace zorelik {

// Whether every character has a place in windows-1251, the code page of the settings file.
bool FitsCodePage(QStringView text);

// A one-line text field whose every text reads back unchanged from the settings file: it
// refuses, with a beep, characters outside windows-1251 and the characters given to it.
class TextField : public QLineEdit {
    Q_OBJECT
  public:
    explicit TextField(QWidget* parent = nullptr);

    void setRefusedCharacters(const QString& chars) { refusedChars_ = chars; }
    // How many characters of text this field would refuse.
    int refusedCount(QStringView text) const;
    const QString& lastText() const { return last_; }

  signals:
    void refused();

  private:
    QString refusedChars_;
    QString last_;
};

}  // namespace zorelik
