// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>
#include <functional>
#include <vector>

class QMenu;

namespace zorelik {

// The tray icon: a still picture, and a list of pictures it steps through while Animated.
// Active puts it in the tray; while it is out of the tray the animation shows nothing.
class TrayIcon : public QObject {
    Q_OBJECT
  public:
    explicit TrayIcon(QObject* parent = nullptr);

    bool Active() const { return active_; }
    void setActive(bool on);
    bool Animated() const { return animated_; }
    void setAnimated(bool on);  // true starts at picture 0; stays false with no pictures
    int Interval() const { return timer_.interval(); }

    void setIcon(const QIcon& still);
    void setIcons(std::vector<QIcon> pictures);
    void setPopupMenu(QMenu* menu);  // opened by the right button at the mouse position
    // Shows the icon anew when it is in the tray: a tray host that came back gets it again.
    void showAgain();

    // The picture the tray shows now (the still one unless animated), and its list index.
    int pictureIndex() const { return index_; }
    QIcon currentPicture() const;

    // The one icon shown in the tray.
    QSystemTrayIcon& systemTray() { return tray_; }

    // Whether the desktop has a tray to show the icon in; tests replace it.
    std::function<bool()> hostAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    // Whether a left click is the tray's one way of opening (a StatusNotifierItem host sends
    // a single activation and no double click); false: an XEmbed tray, where the double click
    // opens and the click that comes before it must not.
    std::function<bool()> activatesOnClick = [] { return false; };

  signals:
    void Click();
    void DblClick();
    void Activate();  // the left click on a tray whose click is its activation

  private:
    void step();
    void onActivated(QSystemTrayIcon::ActivationReason reason);

    QSystemTrayIcon tray_;
    QTimer timer_;
    QIcon still_;
    std::vector<QIcon> pictures_;
    bool active_ = false;
    bool animated_ = false;
    int index_ = 0;
};

}  // namespace zorelik
