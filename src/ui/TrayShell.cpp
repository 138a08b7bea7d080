// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/TrayShell.h"

#include "ui/ErrorReport.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLayout>
#include <QWidget>
#include <QWindow>
#include <utility>

namespace zorelik {

TrayShell::TrayShell(QWidget& window, WindowRequests& requests)
    : window_(window), requests_(requests) {
    // A firing comes at the end of its lead; one that did not come leaves the window withdrawn.
    waitEnd_.setSingleShot(true);
    waitEnd_.setInterval(6000);
    connect(&waitEnd_, &QTimer::timeout, this, &TrayShell::endOutOfSight);
}

void TrayShell::windowStateChanged() {
    if (outOfSight_ && window_.isMinimized()) {
        heldOutOfSight_ = true;  // the window manager keeps it minimised, as asked
    } else if (window_.isMinimized() && !minimized_) {
        // The minimise box: the window manager has minimised us; go to the tray from the loop,
        // not from inside the state change.
        minimized_ = true;
        QTimer::singleShot(0, this, [this] {
            if (minimized_) Guarded([this] { onMinimize(); });
        });
    } else if (!window_.isMinimized() && window_.isVisible() && minimized_ &&
               mappingMinimized_ > 0 &&
               !(window_.windowHandle() &&
                 requests_.heldMinimised(WindowId(window_.windowHandle()->winId())))) {
        // Some window managers show a window that asked to map minimised, or ignore a
        // minimise request while they are still taking the window on: ask again shortly.
        --mappingMinimized_;
        QTimer::singleShot(100, this, [this] {
            if (minimized_ && window_.isVisible() && !window_.isMinimized())
                window_.showMinimized();
        });
    } else if (!window_.isMinimized() && window_.isVisible() && minimized_) {
        // Restored from the taskbar while there was no tray to go to, or shown by the user
        // while it waited out of sight.
        stopWaitingOutOfSight();
        minimized_ = false;
        stopWatch();
        onRestore();
        onTrayLeft();
    }
}

void TrayShell::enterTray() {
    tray_.setActive(true);
    moveToTray();
    startWatch();
}

void TrayShell::moveToTray() {
    if (tray_.hostAvailable())
        hideKeepingPlace();  // no taskbar entry: the icon is the way back
    else
        showMinimizedWindow();  // no tray to go to: a minimised window keeps the program reachable
    // The tray is followed by the desktop's events; a look shortly after each move as well, so
    // that a tray host that came or went while the window was on its way (a busy start, a
    // window manager still taking the window on) never leaves the program out of reach.
    for (int ms : {1000, 4000})
        QTimer::singleShot(ms, this, [this] {
            if (watching_) followTray();
        });
}

void TrayShell::followTray() {
    if (!minimized_) {
        stopWatch();
        return;
    }
    const bool host = tray_.hostAvailable();
    if (outOfSight_) {
        if (host) return;
        // No tray to go back to: the waiting window becomes the minimised window the user
        // reaches from the taskbar.
        stopWaitingOutOfSight();
        onTrayLeft();
    } else if (host && window_.isVisible())
        hideKeepingPlace();
    else if (!host && !window_.isVisible())
        showMinimizedWindow();
}

void TrayShell::showMinimizedWindow() {
    if (!window_.isVisible()) {
        // Its size settled, and given to the native window, first: a showing that finds the
        // native window's geometry other than the window's applies it as a normal window's,
        // and the window would show normal until the retry below minimised it (and a window
        // manager that took it on late would leave it so).
        window_.ensurePolished();
        if (QLayout* layout = window_.layout()) layout->activate();
        if (QWindow* native = window_.windowHandle()) native->setGeometry(window_.geometry());
        mappingMinimized_ = 10;
        // Past this, a window shown again is the user's doing.
        QTimer::singleShot(1500, this, [this] { mappingMinimized_ = 0; });
    }
    window_.showMinimized();
    onTrayLeft();
}

void TrayShell::hideKeepingPlace() {
    if (outOfSight_) {
        endOutOfSight();
        return;
    }
    // A window manager places a window mapped again as if it were new; bring it back where
    // the user left it.
    if (window_.isVisible() && !window_.isMinimized()) shownAt_ = window_.pos();
    window_.hide();
}

void TrayShell::restoreApplication() {
    if (!minimized_) return;
    minimized_ = false;
    mappingMinimized_ = 0;
    stopWatch();
    if (QWindow* w = endWait()) requests_.showOutOfSight(WindowId(w->winId()));
    if (shownAt_ && window_.pos() != *shownAt_) window_.move(*shownAt_);
    window_.showNormal();
    onRestore();
    onTrayLeft();
}

void TrayShell::readyToRestore() {
    if (!readied_ && !window_.isVisible()) {
        readied_ = true;
        // Drawn once off screen: what a first showing would load and lay out is then at hand.
        window_.ensurePolished();
        (void)window_.grab();
    }
    // Withdrawn and not minimised in Qt's view: a window minimised in Qt's view would leave
    // that state, and be shown, as soon as its show applies its geometry.
    if (waitOutOfSight_ && inTray() && !window_.isVisible() && !window_.isMinimized() &&
        requests_.outOfSightAvailable())
        waitOutOfSight();
}

void TrayShell::waitOutOfSight() {
    window_.winId();
    QWindow* w = window_.windowHandle();
    if (!w) return;
    requests_.prepareOutOfSight(WindowId(w->winId()));
    if (shownAt_) window_.move(*shownAt_);
    outOfSight_ = true;
    heldOutOfSight_ = false;
    w->installEventFilter(this);
    window_.show();
    requests_.send();
    waitEnd_.start();
}

bool TrayShell::eventFilter(QObject* watched, QEvent* event) {
    // Shown at once, never held minimised: this window manager does not keep such a window
    // out of sight. Back to the tray, and no more waiting out of sight this run.
    if (outOfSight_ && !heldOutOfSight_ && event->type() == QEvent::Expose &&
        watched == window_.windowHandle() && window_.windowHandle()->isExposed()) {
        waitOutOfSight_ = false;
        QTimer::singleShot(0, this, &TrayShell::endOutOfSight);
    }
    return QObject::eventFilter(watched, event);
}

QWindow* TrayShell::endWait() {
    if (!std::exchange(outOfSight_, false)) return nullptr;
    waitEnd_.stop();
    QWindow* w = window_.windowHandle();
    if (w) w->removeEventFilter(this);
    return w;
}

void TrayShell::stopWaitingOutOfSight() {
    // Back on the taskbar while the window manager still holds the window: one may leave the
    // state on a window it lets go, and the window's next showing would keep it.
    if (QWindow* w = endWait()) requests_.releaseOutOfSight(WindowId(w->winId()));
}

void TrayShell::endOutOfSight() {
    if (!outOfSight_) return;
    stopWaitingOutOfSight();
    window_.hide();
    requests_.send();
}

void TrayShell::minimizeApplication() {
    if (minimized_) return;
    minimized_ = true;
    onMinimize();
}

void TrayShell::bringToFront() {
    window_.raise();
    window_.activateWindow();
    requests_.send();
}

void TrayShell::bringUpOnRequest(const QString& activationToken) {
    // Qt's Wayland windows take the focus with the token the desktop handed over (and Qt
    // clears it once used; on X nothing would, and programs started later would inherit it).
    if (!activationToken.isEmpty() && QGuiApplication::platformName().startsWith(u"wayland"))
        qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
    // On Xwayland a Wayland compositor (sway) answers a shown window's request for the focus
    // by marking it urgent only, while a window mapped anew gets the focus: map it anew. The
    // X focus says nothing there (a Wayland window may hold the compositor's), so always.
    const bool xwayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
                          QGuiApplication::platformName() == QLatin1String("xcb");
    if (xwayland && !minimized_ && window_.isVisible() && !window_.isMinimized()) {
        window_.hide();
        window_.show();
    }
    restoreApplication();
    bringToFront();
}

void TrayShell::trayHostChanged() {
    if (watching_) followTray();
}

bool TrayShell::inTray() const {
    return minimized_ && watching_ && tray_.Active() && (!window_.isVisible() || outOfSight_);
}

void TrayShell::startWatch() {
    watching_ = true;
}

void TrayShell::stopWatch() {
    watching_ = false;
}

void TrayShell::processPendingEvents() {
    QCoreApplication::processEvents();
}

}  // namespace zorelik
