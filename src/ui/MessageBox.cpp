// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/MessageBox.h"

#include <QMessageBox>

namespace zorelik {

void ShowMessageBox(const QString& text, QWidget* owner) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Сообщение..."), text, QMessageBox::Ok,
                    owner);
    box.exec();
}

}  // namespace zorelik
