// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

class QWidget;

namespace zorelik {

class WindowRequests;

// Keeps a window's position between runs in a per-user INI file, one section per window
// (named after its class): restored when the window is shown after having been hidden, saved
// when it is closed and at exit, but only if it was shown in this run.
class FormPlacement : public QObject {
    Q_OBJECT
  public:
    // restoreOnce: restore at the first showing of a run only (the main window, whose trips to
    // the tray do not count as hiding it). requests: where a minimised window's frame is moved.
    FormPlacement(QWidget& form, QString section, QString fileName, bool restoreOnce,
                  WindowRequests& requests);

    // $XDG_CONFIG_HOME/<settings file name>: the file the program's placements live in.
    static QString PlacementFileName(const QString& settingsFileName);

    // Where the frame goes when nothing (usable) was saved.
    std::optional<QPoint> firstPosition;
    // Written as ShowCmd 2 when true at the moment of saving.
    std::function<bool()> minimizedNow;

    bool shownThisRun() const { return shown_; }
    void save(bool atExit);
    void restore();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Whether someone else can change the file (see OthersCanChange): it is left alone then.
    bool othersCanChange() const;
    void placeFrame();

    QWidget& form_;
    WindowRequests& requests_;
    QString section_;
    QString fileName_;
    bool restoreOnce_;
    bool shown_ = false;
    bool hidden_ = true;
    std::optional<QPoint> frameAt_;  // where the frame goes once the window manager made it
    QTimer frameWait_;
    int frameTries_ = 0;
};

}  // namespace zorelik
