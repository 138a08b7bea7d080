// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace zorelik {

// The one kind of error the program raises: it carries the user-visible message, worded
// exactly as the user is to read it. Handlers let it travel up to the event loop's entry,
// where the error report shows it.
class AppError : public std::exception {
  public:
    explicit AppError(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

  private:
    QString message_;
    QByteArray utf8_;
};

}  // namespace zorelik
