// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QWidget;

namespace zorelik {

// A modal box with the caption "Сообщение...", the text, OK and no icon; returns when closed.
void ShowMessageBox(const QString& text, QWidget* owner = nullptr);

}  // namespace zorelik
