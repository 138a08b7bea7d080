// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/AppShell.h"
#include "platform/WindowRequests.h"
#include "ui/TrayIcon.h"

#include <QObject>
#include <QPoint>
#include <QTimer>
#include <functional>
#include <optional>

class QWidget;

namespace zorelik {

// The application's minimise and restore around the main window: into the tray when a tray
// host is there (no taskbar entry: the icon is the way back), otherwise a normal minimised
// window, and following the tray host while minimised as it comes and goes.
class TrayShell : public QObject, public AppShell {
    Q_OBJECT
  public:
    // requests: what the window system is asked of the window beyond Qt's requests.
    TrayShell(QWidget& window, WindowRequests& requests);

    TrayIcon& icon() { return tray_; }
    bool isApplicationMinimized() const { return minimized_; }

    // The icon goes in the tray and the window to the tray (or a minimised window).
    void enterTray();
    // The application's events, as the window handles them (AppEvents1Minimize, ...Restore);
    // minimised, the application enters the tray.
    std::function<void()> onMinimize = [this] { enterTray(); };
    std::function<void()> onRestore = [] {};
    // From the window's changeEvent, on QEvent::WindowStateChange.
    void windowStateChanged();

    // AppShell
    bool trayActive() const override { return tray_.Active(); }
    bool trayAnimated() const override { return tray_.Animated(); }
    void setTrayAnimated(bool on) override { tray_.setAnimated(on); }
    void restoreApplication() override;
    void minimizeApplication() override;
    void bringToFront() override;
    // The user asked for the window from outside it (a notification's "Открыть"): restored
    // and brought to the front, also where the window manager lets a shown window only ask
    // for attention. activationToken: the desktop's token for taking the focus, if it gave one.
    void bringUpOnRequest(const QString& activationToken);
    // In the tray: minimised, the icon shown and the window hidden (withdrawn, or waiting for
    // a firing out of sight) because a tray host holds the icon. The user can only come back
    // through the icon or a second start.
    bool inTray() const;
    // The application has left the tray (restored, or shown as a minimised window because the
    // tray host went away): whatever ran slower in the tray takes up its pace again.
    std::function<void()> onTrayLeft = [] {};
    // A rule fires in a few seconds: the window's first showing of the run does its one-time
    // work (style, fonts, layouts) now, and in the tray the window waits mapped out of sight
    // where the window manager allows it, so that the firing only has to show it.
    void readyToRestore();
    void processPendingEvents() override;

  public slots:
    // The tray host came or went (a tray manager's selection changed hands or its window was
    // destroyed, a StatusNotifierWatcher or its host came or went): the desktop's events are
    // the only watch, so that the program sits in the tray without looking on its own.
    void trayHostChanged();

  private:
    void startWatch();
    void stopWatch();
    void followTray();
    void moveToTray();
    void hideKeepingPlace();
    void showMinimizedWindow();
    void waitOutOfSight();
    QWindow* endWait();  // the window, if it was waiting out of sight
    void stopWaitingOutOfSight();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void endOutOfSight();

    QWidget& window_;
    WindowRequests& requests_;
    TrayIcon tray_;
    std::optional<QPoint> shownAt_;
    bool watching_ = false;   // minimised: the tray host's coming and going is followed
    bool minimized_ = false;  // the application is minimised (in the tray or as a window)
    // Requests left to map minimised, until the window manager has done so.
    int mappingMinimized_ = 0;
    bool readied_ = false;  // the window has been shown or readied once this run
    // In the tray, the window waits for a firing mapped minimised, off the taskbar and pager.
    bool outOfSight_ = false;
    bool heldOutOfSight_ = false;  // the window manager has it minimised
    bool waitOutOfSight_ = true;   // false once a window manager showed such a window at once
    QTimer waitEnd_;
};

}  // namespace zorelik
