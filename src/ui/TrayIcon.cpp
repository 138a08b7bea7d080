// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/TrayIcon.h"

namespace zorelik {

TrayIcon::TrayIcon(QObject* parent) : QObject(parent) {
    timer_.setInterval(150);
    connect(&timer_, &QTimer::timeout, this, &TrayIcon::step);
    // From the event loop: a StatusNotifierItem host's Activate call is answered at once, not
    // after what it opens (the window's first showing makes its fields and loads the fonts).
    connect(&tray_, &QSystemTrayIcon::activated, this, &TrayIcon::onActivated,
            Qt::QueuedConnection);
}

void TrayIcon::setActive(bool on) {
    if (on == active_) return;
    active_ = on;
    if (on) tray_.setIcon(currentPicture());
    tray_.setVisible(on);
}

void TrayIcon::setAnimated(bool on) {
    if (on && pictures_.empty()) on = false;
    if (on == animated_) return;
    animated_ = on;
    index_ = 0;
    if (on)
        timer_.start();
    else
        timer_.stop();
    tray_.setIcon(currentPicture());
}

void TrayIcon::setIcon(const QIcon& still) {
    still_ = still;
    tray_.setIcon(currentPicture());
}

void TrayIcon::setIcons(std::vector<QIcon> pictures) {
    pictures_ = std::move(pictures);
    index_ = 0;
    if (pictures_.empty()) setAnimated(false);
    tray_.setIcon(currentPicture());
}

void TrayIcon::setPopupMenu(QMenu* menu) {
    tray_.setContextMenu(menu);
}

void TrayIcon::showAgain() {
    if (!active_) return;
    tray_.setVisible(false);
    tray_.setVisible(true);
}

QIcon TrayIcon::currentPicture() const {
    return animated_ ? pictures_[static_cast<size_t>(index_)] : still_;
}

void TrayIcon::step() {
    index_ = (index_ + 1) % static_cast<int>(pictures_.size());
    // Out of the tray nothing is drawn; entering it shows the picture of the moment.
    if (active_) tray_.setIcon(currentPicture());
}

void TrayIcon::onActivated(QSystemTrayIcon::ActivationReason reason) {
    // The right button (Context) opens the popup menu by itself and raises no click.
    if (reason == QSystemTrayIcon::Trigger) {
        emit Click();
        if (activatesOnClick()) emit Activate();
    }
    if (reason == QSystemTrayIcon::DoubleClick) emit DblClick();
}

}  // namespace zorelik
