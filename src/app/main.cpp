// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Wiring.h"
#include "platform/linux/LinuxSettingsLocation.h"
#include "platform/linux/SessionPlatform.h"
#include "platform/linux/SingleInstance.h"
#include "platform/linux/StatusNotifierItem.h"
#include "platform/linux/TerminationSignals.h"
#include "platform/linux/XcbWindowRequests.h"
#include "platform/linux/ZoneWatch.h"
#include "rules/RuleStore.h"
#include "rules/Settings.h"
#include "rules/UserOptions.h"
#include "scheduler/Scheduler.h"
#include "ui/ErrorReport.h"
#include "ui/QtTranslations.h"
#include "ui/RuleEditor.h"
#include "ui/TForm1.h"
#include "ui/TrayShell.h"
#include "ui/widgets/ShellStyle.h"

#include <QApplication>
#include <QDate>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>

using namespace zorelik;

int main(int argc, char** argv) {
    // Before any thread: the zone is read once, and again only when its file changes.
    ZoneWatch::NameZoneFile();
    SessionPlatform platform;
    platform.choose();
    QApplication app(argc, argv);
    platform.settle(qPrintable(QGuiApplication::platformName()));
    // A Wayland session's tray is a StatusNotifierItem host (there are no XEmbed trays there),
    // which a panel started with the session may register a moment after this program starts.
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) WaitForStatusNotifierHost(5000);
    // Error boxes shown while the main window sits in the tray must not end the program.
    app.setQuitOnLastWindowClosed(false);
    QApplication::setStyle(new ShellStyle);
    // The program speaks Russian; so do Qt's own dialogs and buttons.
    if (!InstallQtTranslations(app))
        std::fputs(
            "zorelik: Qt's Russian translations (qt6-translations-l10n) are not "
            "installed; Qt's dialogs stay in English\n",
            stderr);
    const QString exePath = QCoreApplication::applicationFilePath();

    // The settings file is decided here, once for the run, and names the instance: two copies
    // of the program on the same settings are one alarm clock. A start that would have decided
    // on the file beside the program (its folder has turned read-only since) asks that one too.
    RuleStore store;
    UserOptions options;
    const LinuxSettingsLocation location;
    Settings settings(store, options, exePath, location);
    const QString settingsFile = settings.IniFileName();
    SingleInstance instance(settingsFile, QFileInfo(settingsFile).absolutePath());
    instance.alsoAsk(SettingsFileBeside(exePath));
    QString unchecked;
    switch (instance.start()) {
        case SingleInstance::Outcome::Activated:
            return 0;
        case SingleInstance::Outcome::Failed:
            // One instance too many beats no alarm clock: start, and tell the user why.
            unchecked = QStringLiteral(
                            "Не удаётся проверить, не запущена ли программа уже (%1); она "
                            "работает без этой проверки")
                            .arg(instance.failure());
            break;
        case SingleInstance::Outcome::First:
            break;
    }
    platform.tellLimits();

    // The windows' own requests to the X server queue on Qt's connection, with Qt's.
    const auto* x11 = app.nativeInterface<QNativeInterface::QX11Application>();
    XcbWindowRequests windowRequests(x11 ? x11->connection() : nullptr);
    TForm1 form(store, settings, options, windowRequests);
    Core core = BuildCore(store, settings, options, form);
    Scheduler& scheduler = *core.scheduler;
    Guarded([&] {
        form.FormCreate(QDate::currentDate(), [&scheduler] { scheduler.SchedulerReady = true; });
    });
    if (scheduler.SchedulerReady) core.tellMissedSinceLastRun();

    QObject::connect(&instance, &SingleInstance::activationRequested, &form,
                     [&form] { Guarded([&form] { form.N8Click(); }); });
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::requested, &form,
                     [&form] { form.endSession(); });
    // Logging out: the session manager asks first, then ends the program.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &form,
                     [&form] { form.setSessionEnding(); });
    QObject::connect(&form, &TForm1::mainWindowClosed, &app, [] { QCoreApplication::exit(0); });

    form.RxTrayIcon1().activatesOnClick = ShowsStatusNotifierItem;
    StatusNotifierWatcherReturn watcherReturn;
    QObject::connect(&watcherReturn, &StatusNotifierWatcherReturn::returned, &form, [&form] {
        if (ShowsStatusNotifierItem()) form.RxTrayIcon1().showAgain();
        form.shell().trayHostChanged();
    });
    QObject::connect(&watcherReturn, &StatusNotifierWatcherReturn::hostChanged, &form.shell(),
                     &TrayShell::trayHostChanged, Qt::QueuedConnection);
    // An XEmbed tray manager that goes or comes is followed at once: Qt's tracker of the tray
    // selection tells of the manager's MANAGER message and of its window's DestroyNotify. The
    // platform's native interface is a plain QObject subclass whose header is not public: its
    // QObject is at its own address.
    if (QObject* native = reinterpret_cast<QObject*>(QGuiApplication::platformNativeInterface());
        native && native->metaObject()->indexOfSignal("systemTrayWindowChanged(QScreen*)") >= 0)
        QObject::connect(native, SIGNAL(systemTrayWindowChanged(QScreen*)), &form.shell(),
                         SLOT(trayHostChanged()), Qt::QueuedConnection);
    form.startRunning();
    // The tray item's title is the application's name. Set only now: the window's X class was
    // taken from it with the first window (above), and stays "zorelik".
    QCoreApplication::setApplicationName(QStringLiteral("Зорелик"));
    if (!unchecked.isEmpty())
        QTimer::singleShot(0, &form, [unchecked] { ShowErrorReport(unchecked); });
    const int status = app.exec();
    form.savePlacementsAtExit();
    core.noteRunEnded();
    return status;
}
