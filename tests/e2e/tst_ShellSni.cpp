// SPDX-License-Identifier: GPL-3.0-or-later
// The real program on a StatusNotifierItem tray, driven over the session bus the way a host
// drives it. Two desks run it: X with status-notifier-watcher and gtk-sni-tray-standalone and
// no XEmbed tray ("sni"), and a sway session with Xwayland and waybar's tray ("sway").
#include "SniHost.h"
#include "support/ShellDesktop.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QSet>
#include <QTime>
#include <QtTest>

#include <sys/wait.h>
#include <csignal>

using namespace zorelik::test;

namespace {

const QString Title = QStringLiteral("Зорелик v.1.03");

bool OnWayland() {
    return qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

// The processes whose executable is this file.
QList<qint64> ProcessesOf(const QString& executable) {
    QList<qint64> pids;
    const QString target = QFileInfo(executable).canonicalFilePath();
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number) continue;
        const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/") + entry + "/exe");
        if (exe == target) pids.append(pid);
    }
    return pids;
}

void WriteScript(const QString& path, const QByteArray& text) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    QVERIFY(
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
}

QString SwayTree() {
    QProcess sway;
    sway.start(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_tree")});
    sway.waitForFinished(5000);
    return QString::fromUtf8(sway.readAllStandardOutput());
}

}  // namespace

class ShellSniTest : public QObject {
    Q_OBJECT
  public slots:
    void countNewIcon() { ++newIcons; }

  private slots:
    void initTestCase() {
        // Under AddressSanitizer the program's leak reports get whole stacks, so that the
        // suppressions of the libraries' own caches (Qt's tray, its Wayland platform) match.
        const QByteArray asan = qgetenv("ASAN_OPTIONS");
        if (!asan.isEmpty()) qputenv("ASAN_OPTIONS", asan + ":fast_unwind_on_malloc=0");
    }
    void init() {
        program = std::make_unique<Program>();
        // The previous case's window has gone.
        if (OnWayland()) QTRY_VERIFY_WITH_TIMEOUT(!SwayTree().contains(Title), 5000);
    }
    void cleanup() {
        // A player that the program left running.
        for (const qint64 pid : ProcessesOf(program->folder() + QStringLiteral("/tv.bin")))
            ::kill(pid_t(pid), SIGKILL);
        program.reset();
        for (auto& p : extras) {
            p->terminate();
            if (!p->waitForFinished(3000)) p->kill();
            p->waitForFinished(3000);
        }
        extras.clear();
    }

    // The item reaches the host with its title, category and picture, and nothing more; the
    // window is there (an X window, on Xwayland too) but not shown, and nothing is written.
    void startsInTheTray() {
        QProcess& p = program->start();
        const SniHost::Item item = waitItem(p);
        QCOMPARE(host.property(item, QStringLiteral("Title")).toString(),
                 QStringLiteral("Зорелик"));
        QCOMPARE(host.property(item, QStringLiteral("Category")).toString(),
                 QStringLiteral("ApplicationStatus"));
        QCOMPARE(host.tooltipTitle(item), QString());
        QVERIFY(!host.iconPixmap(item).isEmpty());
        const xcb_window_t main = desk.mainWindow();
        QVERIFY(main);
        QVERIFY(!desk.viewable(main));
        QVERIFY(!desk.managed(main));
        QVERIFY(!QFile::exists(program->settingsFile()));
    }

    // Activating the item brings the window up and the item leaves the tray, as a double click
    // does on an XEmbed tray; Esc sends it back. With the window up and the item still in the
    // tray (after "Настройки..."), activating it sends the window back to the tray.
    void activateOpensAndSendsBack() {
        QProcess& p = program->start();
        SniHost::Item item = waitItem(p);
        QVERIFY(host.activate(item));
        const xcb_window_t main = desk.mainWindow();
        QTRY_VERIFY_WITH_TIMEOUT(desk.viewable(main), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!host.itemOf(p.processId()), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(desk.activeWindow(), main, 5000);
        Key(QStringLiteral("Escape"));
        QTRY_VERIFY_WITH_TIMEOUT(!desk.viewable(main), 5000);
        item = waitItem(p);

        QVERIFY(host.click(item, QStringLiteral("Настройки...")));
        QTRY_VERIFY_WITH_TIMEOUT(desk.viewable(main), 5000);
        QTest::qWait(300);
        QVERIFY(host.itemOf(p.processId()));
        QVERIFY(host.activate(item));
        QTRY_VERIFY_WITH_TIMEOUT(!desk.viewable(main), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!desk.managed(main), 5000);
        QVERIFY(host.itemOf(p.processId()));
        QCOMPARE(p.state(), QProcess::Running);
    }

    // The host's menu holds the two entries; "Закрыть" ends the program, which saves.
    void menuCloseEndsAndSaves() {
        QProcess& p = program->start();
        const SniHost::Item item = waitItem(p);
        QStringList labels;
        for (const auto& entry : host.menu(item)) labels << entry.second;
        QCOMPARE(labels, QStringList({QStringLiteral("Настройки..."), QStringLiteral("Закрыть")}));
        QVERIFY(host.click(item, QStringLiteral("Закрыть")));
        QVERIFY(p.waitForFinished(5000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(program->settings().startsWith("[Main]\r\n"));
    }

    // A rule that comes true fires from the tray: its program runs, and the item's picture
    // changes while it rings, so the host shows the animation.
    void ruleFiresAndTheItemRings() {
        const QString fired = program->folder() + QStringLiteral("/fired");
        writeDueRule("/bin/touch " + QFile::encodeName(fired));
        QProcess& p = program->start();
        const SniHost::Item item = waitItem(p);
        // A host learns of a new picture from the item's NewIcon signal.
        QVERIFY(QDBusConnection::sessionBus().connect(
            item.service, item.path, QStringLiteral("org.kde.StatusNotifierItem"),
            QStringLiteral("NewIcon"), this, SLOT(countNewIcon())));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(fired), 8000);
        QSet<QByteArray> pictures;
        for (int i = 0; i < 40; ++i) {
            pictures.insert(host.iconPixmap(item));
            QTest::qWait(30);
        }
        QVERIFY2(pictures.size() >= 2, "the item's picture does not change while it rings");
        QVERIFY(newIcons >= 2);
        QTRY_VERIFY_WITH_TIMEOUT(!desk.viewable(desk.mainWindow()), 5000);
        QVERIFY(host.itemOf(p.processId()));
    }

    // Neither desk offers org.freedesktop.ScreenSaver (a watcher and a host, or sway and
    // waybar, do not): with the keep-alive asked for, the rules still fire and the program
    // goes on.
    void keepAliveWithoutTheService() {
        QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(
            QStringLiteral("org.freedesktop.ScreenSaver")));
        const QString fired = program->folder() + QStringLiteral("/fired");
        writeDueRule("/bin/touch " + QFile::encodeName(fired), "1");
        QProcess& p = program->start();
        waitItem(p);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(fired), 8000);
        QTest::qWait(2500);
        QCOMPARE(p.state(), QProcess::Running);
        QVERIFY(host.itemOf(p.processId()));
    }

    // The tray going away leaves a minimised window with a taskbar entry; the tray coming back
    // takes the program in again.
    void trayGoesAndComes() {
        if (OnWayland()) QSKIP("the X desk's tray is the one this test restarts");
        const qint64 watcher = qEnvironmentVariableIntValue("DESKTOP_SNI_WATCHER_PID");
        const qint64 tray = qEnvironmentVariableIntValue("DESKTOP_TRAY_PID");
        QVERIFY(watcher > 0 && tray > 0);
        QProcess& p = program->start();
        waitItem(p);
        const xcb_window_t main = desk.mainWindow();
        ::kill(pid_t(tray), SIGTERM);
        ::kill(pid_t(watcher), SIGTERM);
        QTRY_COMPARE_WITH_TIMEOUT(desk.wmState(main), 3, 8000);  // iconic
        QTRY_VERIFY_WITH_TIMEOUT(desk.managed(main), 5000);
        startExtra(QStringLiteral("status-notifier-watcher"));
        QTest::qWait(500);
        startExtra(QStringLiteral("gtk-sni-tray-standalone"));
        QTRY_VERIFY_WITH_TIMEOUT(host.hostRegistered(), 8000);
        waitItem(p);
        QTRY_VERIFY_WITH_TIMEOUT(!desk.managed(main), 8000);
        QVERIFY(!desk.viewable(main));
        QCOMPARE(p.state(), QProcess::Running);
    }

    // In a Wayland session the program picks the session's X server for itself, and what it
    // starts gets the session as it was: no platform choice handed on.
    void waylandSessionProgramsKeepTheirPlatform() {
        if (!OnWayland()) QSKIP("needs the Wayland desk");
        const QString envFile = program->folder() + QStringLiteral("/env.txt");
        const QString script = program->folder() + QStringLiteral("/env.sh");
        WriteScript(script, "#!/bin/sh\nenv > \"$0.tmp\" && mv \"$0.tmp\" " +
                                QFile::encodeName(envFile) + "\n");
        writeDueRule(QFile::encodeName(script));
        QProcess& p = program->start();
        waitItem(p);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(envFile), 8000);
        QFile f(envFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray env = f.readAll();
        QVERIFY(env.contains("\nWAYLAND_DISPLAY=") || env.startsWith("WAYLAND_DISPLAY="));
        QVERIFY2(!env.contains("QT_QPA_PLATFORM="), env.constData());
        QVERIFY(desk.mainWindow());
    }

    // A TV player with no X window (a Wayland client) that the rule started is ended when the
    // rule's window of time ends, by the program on Xwayland and by the program with no X.
    void waylandPlayerEndsWithTheWindow_data() {
        QTest::addColumn<bool>("withX");
        QTest::newRow("program on Xwayland") << true;
        QTest::newRow("program on Wayland, no X server") << false;
    }
    void waylandPlayerEndsWithTheWindow() {
        QFETCH(bool, withX);
        if (!OnWayland()) QSKIP("needs the Wayland desk");
        const QString fakeTime =
            QStringLiteral("/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1");
        if (!QFile::exists(fakeTime)) QSKIP("libfaketime is not installed");
        const QString dir = program->folder();
        const QString player = dir + QStringLiteral("/tv.bin");
        QVERIFY(
            QFile::copy(QStringLiteral(ZORELIK_BUILD_DIR "/tests/programs/stand_in_tv"), player));
        WriteScript(dir + QStringLiteral("/tv.sh"),
                    "#!/bin/sh\nunset DISPLAY LD_PRELOAD\nQT_QPA_PLATFORM=wayland exec " +
                        QFile::encodeName(player) + " \"$@\"\n");
        program->writeSettings(
            "[Main]\r\nRingOnEvent=0\r\n[TVConfig]\r\nTVPath=" + QFile::encodeName(dir) +
            "/tv.sh\r\nTVTitle=Zorelik Stand-in TV\r\n[Scheduler]\r\n"
            "RightsAmount=1\r\nRight1=TV,T,1000-1001,0:1111111,0,0,0:5\r\n");
        // Ten seconds before the window of time ends.
        QProcess& p = program->start([&](QProcessEnvironment& env) {
            env.insert(QStringLiteral("LD_PRELOAD"), fakeTime);
            env.insert(QStringLiteral("FAKETIME"), QStringLiteral("@2026-12-25 10:00:50"));
            env.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
            if (!withX) env.remove(QStringLiteral("DISPLAY"));
        });
        waitItem(p);
        QTRY_VERIFY_WITH_TIMEOUT(!ProcessesOf(player).isEmpty(), 8000);
        QTRY_VERIFY_WITH_TIMEOUT(SwayTree().contains(QStringLiteral("Zorelik Stand-in TV")), 8000);
        QTRY_VERIFY_WITH_TIMEOUT(ProcessesOf(player).isEmpty(), 20000);
        QCOMPARE(p.state(), QProcess::Running);
    }

    // With no X server offered the program still starts, on Wayland, says once what it cannot
    // do there, and its window can be reached from the tray.
    void withoutAnXServerItStartsOnWayland() {
        if (!OnWayland()) QSKIP("needs the Wayland desk");
        QProcess& p = program->start(
            [](QProcessEnvironment& env) { env.remove(QStringLiteral("DISPLAY")); }, true);
        const SniHost::Item item = waitItem(p);
        QVERIFY(!SwayTree().contains(Title));
        QVERIFY(host.click(item, QStringLiteral("Настройки...")));
        QTRY_VERIFY_WITH_TIMEOUT(SwayTree().contains(Title), 5000);
        QVERIFY(!desk.mainWindow());  // a Wayland window, no X one
        QVERIFY(host.activate(item));
        QTRY_VERIFY_WITH_TIMEOUT(!SwayTree().contains(Title), 5000);
        closeThroughMenu(p);
        const QString errors = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(errors.count(QStringLiteral("zorelik: running on Wayland without an X server")),
                 1);
    }

    // The session's panel registering its tray a moment after the program starts (both
    // started with the session) still gets the program's item, and no window shows. Last:
    // the desk's own waybar is replaced by one that ends with this case.
    void panelLateAtStart() {
        if (!OnWayland()) QSKIP("needs the Wayland desk");
        const qint64 waybar = qEnvironmentVariableIntValue("DESKTOP_TRAY_PID");
        QVERIFY(waybar > 0);
        ::kill(pid_t(waybar), SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(!host.hostRegistered(), 5000);
        QProcess& p = program->start();
        QTest::qWait(1500);
        startExtra(QStringLiteral("waybar"),
                   {QStringLiteral("-c"), qEnvironmentVariable("DESKTOP_RUN") + "/waybar.json"});
        waitItem(p);
        QTest::qWait(500);
        QVERIFY(!desk.viewable(desk.mainWindow()));
        QVERIFY(!SwayTree().contains(Title));
    }

  private:
    SniHost::Item waitItem(QProcess& p) {
        std::optional<SniHost::Item> item;
        [&] { QTRY_VERIFY_WITH_TIMEOUT((item = host.itemOf(p.processId())).has_value(), 8000); }();
        return item.value_or(SniHost::Item{});
    }

    void writeDueRule(const QByteArray& command, const QByteArray& screenSaverOff = "0") {
        // No window holds after 23:59:00, the latest end there is.
        while (QTime::currentTime() >= QTime(23, 59)) QTest::qWait(500);
        program->writeSettings("[Main]\r\nRingOnEvent=0\r\nScreenSaverOff=" + screenSaverOff +
                               "\r\n[Scheduler]\r\nRightsAmount=1\r\n"
                               "Right1=Always,T,0000-2359,0:1111111,0,0,1:" +
                               command + "\r\n");
    }

    void closeThroughMenu(QProcess& p) {
        SniHost::Item item = waitItem(p);
        QVERIFY(host.click(item, QStringLiteral("Закрыть")));
        QVERIFY(p.waitForFinished(5000));
        QCOMPARE(p.exitCode(), 0);
    }

    void startExtra(const QString& program, const QStringList& args = {}) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->setStandardOutputFile(QProcess::nullDevice());
        p->start(program, args);
        QVERIFY(p->waitForStarted());
        extras.push_back(std::move(p));
    }

    ShellDesktop desk;
    SniHost host;
    std::unique_ptr<Program> program;
    std::vector<std::unique_ptr<QProcess>> extras;
    int newIcons = 0;
};

QTEST_GUILESS_MAIN(ShellSniTest)
#include "tst_ShellSni.moc"
