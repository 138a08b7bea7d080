// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "rules/RuleStore.h"
#include "rules/Settings.h"
#include "rules/UserOptions.h"
#include "ui/TrayShell.h"

#include <QDate>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QMenu;
class QPushButton;
class QStatusBar;

namespace Ui {
class TForm1;
}

namespace zorelik {

class FormPlacement;
class RuleEditor;
class TForm2;
class Timer;

// The main window: the rule editor on top, the screen-saver box and "Закрыть" below it, the
// status bar at the bottom; the tray icon's menu. The application's minimise and restore are
// its TrayShell's. Its handlers call into the objects that do the work: the editor, the
// settings, the tray shell; the screen-saver box is kept in the options.
class TForm1 : public QMainWindow {
    Q_OBJECT
  public:
    // settings and options: the program's (src/app owns them).
    // requests: what the window system is asked of the two windows beyond Qt's requests.
    TForm1(RuleStore& store, Settings& settings, UserOptions& options, WindowRequests& requests,
           QWidget* parent = nullptr);
    ~TForm1() override;

    Settings& settings() { return settings_; }
    RuleEditor& editor() { return *editor_; }
    TrayIcon& RxTrayIcon1() { return shell_.icon(); }
    // The application as the core sees it (AppShell): the tray and the minimise.
    TrayShell& shell() { return shell_; }

    // Wiring, before FormCreate.
    void setTvWindow(TForm2* tv);  // also keeps its placement (FormCreate sets its own)
    void setTickTimer(Timer* timer1);
    // Esc in the window, taken before any control sees it (the signal's key handler).
    // Unset, Esc just minimises the application.
    std::function<void()> onEscape;
    // First of all when the window is asked to close (and so the program to end): a signal
    // that sounds is silenced before anything else is done.
    std::function<void()> onClosing;

    // Start-up: the creation steps (LoadRuleArea; throws AppError from the load), then the
    // running phase, whose first act, from the event loop, is to minimise into the tray.
    // ready: run once the rules are in, before the tick starts (the scheduler's readiness).
    void FormCreate(const QDate& today, const std::function<void()>& ready = {});
    void startRunning();
    // Stops the tick and saves; throws AppError when the save fails.
    void FormClose();
    // The session is ending (log-out, SIGTERM): end without the close-time save.
    void endSession();
    // The next close ends the program the same way.
    void setSessionEnding() { sessionEnding_ = true; }
    // The status bar's line: whether and when the computer will be woken for the next rule,
    // or why a firing's program did not start, until the next one.
    void setStatusLine(const QString& text);
    // Enables the one-second tick Timer1; throws AppError when the platform has no timer left.
    void startTick();
    // Saves both windows' placements as at exit.
    void savePlacementsAtExit();
    bool isApplicationMinimized() const { return shell_.isApplicationMinimized(); }

    // Handlers.
    void AppEvents1Minimize();
    void AppEvents1Restore() {}
    void RxTrayIcon1DblClick();
    void RxTrayIcon1Click() {}
    // A StatusNotifierItem host's activation: opens as the double click does, and sends a
    // shown window back to the tray as minimising does.
    void RxTrayIcon1Activate();
    void N8Click();
    void N7Click() { close(); }
    void BitBtn4Click() { close(); }
    void N2Click();
    void N4Click();
    void N6Click();

  signals:
    // The main window has been closed: the program ends.
    void mainWindowClosed();

  protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildTray();

    std::unique_ptr<Ui::TForm1> ui_;
    Settings& settings_;
    UserOptions& options_;
    RuleEditor* editor_ = nullptr;
    TForm2* tv_ = nullptr;
    std::unique_ptr<TForm2> tvWindow_;  // the one FormCreate makes
    Timer* tick_ = nullptr;
    WindowRequests& requests_;
    TrayShell shell_{*this, requests_};
    QMenu* popup_ = nullptr;
    QAction* n7_ = nullptr;
    QAction* n8_ = nullptr;
    FormPlacement* placement_ = nullptr;
    QPointer<FormPlacement> tvPlacement_;  // goes with the TV window
    QString placementFile_;
    bool sessionEnding_ = false;
    QStatusBar* statusBar_ = nullptr;  // made for the first showing
    QString statusLine_;
};

}  // namespace zorelik
