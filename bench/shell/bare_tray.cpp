// SPDX-License-Identifier: GPL-3.0-or-later
// The yardstick for the program's memory: a bare Qt Widgets program showing one tray icon.
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    QPixmap picture(16, 16);
    picture.fill(Qt::red);
    QSystemTrayIcon icon{QIcon(picture)};
    QMenu menu;
    menu.addAction(QStringLiteral("Закрыть"), &app, &QApplication::quit);
    icon.setContextMenu(&menu);
    icon.show();
    return app.exec();
}
