// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/MessageBox.h"

#include <QMessageBox>

namespace zorelik {

void ShowMessageBox(const QString& text, QWidget* owner) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Сообщение..."), text, QMessageBox::Ok,
                    owner);
    // A box: a title and a close button, nothing to minimise or maximise.
    box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowCloseButtonHint);
    box.exec();
}

}  // namespace zorelik
