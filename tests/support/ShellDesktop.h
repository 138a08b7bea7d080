// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <xcb/xcb.h>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

namespace zorelik::test {

// What the X server shows of the program: its tray icons, its main window, their states.
class ShellDesktop {
  public:
    ShellDesktop();
    ~ShellDesktop();

    // Mapped windows of class "zorelik" inside the tray host.
    std::vector<xcb_window_t> trayIcons();
    // The main window (by its title), mapped or not; 0 when there is none.
    xcb_window_t mainWindow();
    // A mapped window of the program with this title (a message box, say); 0 when none.
    xcb_window_t shownWindow(const QString& title);
    // A popup menu of the program on screen (a mapped override-redirect window of its class).
    bool menuShown();
    bool viewable(xcb_window_t w);
    int wmState(xcb_window_t w);                            // 1 normal, 3 iconic, 0 withdrawn
    bool hasState(xcb_window_t w, const char* netWmState);  // e.g. "_NET_WM_STATE_SKIP_TASKBAR"
    bool managed(xcb_window_t w);  // listed by the window manager (has a taskbar entry)
    xcb_window_t activeWindow();
    QRect geometry(xcb_window_t w);       // in root coordinates
    QPoint frameTopLeft(xcb_window_t w);  // the window manager's frame around it
    QByteArray pixels(xcb_window_t w);    // what the window shows now
    // The ICCCM close request a window manager sends for the close box.
    void requestClose(xcb_window_t w);

  private:
    xcb_atom_t atom(const char* name);
    QByteArray property(xcb_window_t w, xcb_atom_t prop, xcb_atom_t type);
    // Walks the tree: the program's windows inside the tray host, and the others by title.
    void collect(xcb_window_t w, bool insideTray, std::vector<xcb_window_t>& icons,
                 std::vector<std::pair<QString, xcb_window_t>>& titled);

    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = 0;
};

// xdotool, as a user's mouse and keyboard.
bool Xdotool(const QStringList& args);
void DoubleClick(const QRect& r);
void RightClick(const QRect& r);
void Key(const QString& key);

// The real program, started from a copy of the executable in a folder of its own, so that
// it has its own settings file (beside it) and its own placement file (its XDG_CONFIG_HOME).
class Program {
  public:
    Program();
    ~Program();
    QString folder() const { return dir_.path(); }
    QString executable() const { return dir_.filePath(QStringLiteral("zorelik")); }
    QString settingsFile() const { return dir_.filePath(QStringLiteral("zorelik.INI")); }
    QString placementFile() const { return dir_.filePath(QStringLiteral("config/zorelik.INI")); }
    void writeSettings(const QByteArray& bytes);
    QByteArray settings() const;

    // Starts one more process of the same executable; adjust changes its environment, and
    // with keepErrors its stderr is kept for the test to read instead of passed through.
    QProcess& start(const std::function<void(QProcessEnvironment&)>& adjust = {},
                    bool keepErrors = false);
    QProcess& first() { return *processes_.front(); }

  private:
    QTemporaryDir dir_;
    std::vector<std::unique_ptr<QProcess>> processes_;
};

}  // namespace zorelik::test
