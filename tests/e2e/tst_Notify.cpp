// SPDX-License-Identifier: GPL-3.0-or-later
// The real program's notifications on a desk with a notification server (dunst on X): what a
// firing leaves, and its two buttons, pressed through the server's own menu; on a desk with
// none, the program fires as before and says so once.
#include "support/ShellDesktop.h"
#include "support/SinkRecording.h"

#include <sndfile.h>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringEncoder>
#include <QTime>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <optional>

using namespace zorelik::test;

namespace {

const QString Title = QStringLiteral("Зорелик v.1.03");

// One notification as the server shows it now (urgency: dunst's word for it, or empty).
struct Shown {
    QString id, app, summary, body, urgency;
};

bool OnGnome() {
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP") == QLatin1String("GNOME");
}

bool OnMako() {
    return !OnGnome() && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// JS run in GNOME Shell (the desk lets its tests do so); its result as JSON.
QJsonValue ShellEval(const QString& js) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
        QStringLiteral("org.gnome.Shell"), QStringLiteral("Eval"));
    call << js;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    const QList<QVariant> a = reply.arguments();
    if (a.size() != 2 || !a[0].toBool()) return {};
    return QJsonDocument::fromJson("[" + a[1].toString().toUtf8() + "]").array().at(0);
}

// The notifications of this program in GNOME's message tray, for JS: under the program's
// name, or under its window's class while the window is shown (there is no menu entry for a
// program run from its build folder).
const char GnomeNotices[] =
    "imports.ui.main.messageTray.getSources()"
    ".filter(s => s.title == 'Зорелик' || s.title == 'zorelik')"
    ".flatMap(s => s.notifications)";

QString Run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(5000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// dunst: its script's log, each notice's latest line; mako: makoctl list.
QList<Shown> ShownNotifications() {
    QList<Shown> all;
    const auto put = [&all](const Shown& n) {
        for (Shown& s : all)
            if (s.id == n.id) {
                s = n;
                return;
            }
        all << n;
    };
    if (OnGnome()) {
        // Shell's urgencies: LOW, NORMAL, HIGH, CRITICAL.
        const QJsonValue v = ShellEval(
            QStringLiteral("JSON.stringify(%1.map(n => [n.title, n.bannerBodyText, n.urgency]))")
                .arg(QString::fromUtf8(GnomeNotices)));
        for (const QJsonValue& n : QJsonDocument::fromJson(v.toString().toUtf8()).array()) {
            const QJsonArray a = n.toArray();
            put(Shown{
                a[0].toString(), QStringLiteral("Зорелик"), a[0].toString(), a[1].toString(),
                a[2].toInt() == 3 ? QStringLiteral("CRITICAL") : QString::number(a[2].toInt())});
        }
        return all;
    }
    if (OnMako()) {
        const QJsonObject list =
            QJsonDocument::fromJson(
                Run(QStringLiteral("makoctl"), {QStringLiteral("list")}).toUtf8())
                .object();
        for (const QJsonValue& v : list.value(QStringLiteral("data")).toArray().at(0).toArray()) {
            const QJsonObject o = v.toObject();
            const auto field = [&o](const char* name) {
                return o.value(QLatin1String(name)).toObject().value(QStringLiteral("data"));
            };
            put(Shown{QString::number(field("id").toInt()), field("app-name").toString(),
                      field("summary").toString(), field("body").toString(), QString()});
        }
        std::sort(all.begin(), all.end(),
                  [](const Shown& a, const Shown& b) { return a.id.toInt() < b.id.toInt(); });
        return all;
    }
    QFile f(qEnvironmentVariable("DESKTOP_RUN") + QStringLiteral("/notify-shown.log"));
    if (!f.open(QIODevice::ReadOnly)) return all;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QStringList p = QString::fromUtf8(line).split(u'|');
        if (p.size() < 5) continue;
        QString body = p.mid(3, p.size() - 4).join(u'|');
        put(Shown{p[0], p[1], p[2], body.replace(QStringLiteral("\\n"), QStringLiteral("\n")),
                  p.last()});
    }
    return all;
}

std::optional<Shown> Showing(const QString& summary) {
    std::optional<Shown> found;
    for (const Shown& s : ShownNotifications())
        if (s.summary == summary) found = s;
    return found;
}

// The user presses the notice's button (key "default": clicks the notice): through mako's
// makoctl, or dunst's context menu, whose lines read "#label (summary) [id,key]".
bool Press(const Shown& notice, const QString& key) {
    if (OnGnome()) {
        // What the banner's buttons and a click on it do.
        const QString label = key == QLatin1String("open") ? QStringLiteral("Открыть")
                                                           : QStringLiteral("Отключить звонок");
        const QString js =
            key == QLatin1String("default")
                ? QStringLiteral("%1.filter(n => n.title == '%2').map(n => n.activate()).length")
                : QStringLiteral(
                      "%1.filter(n => n.title == '%2').flatMap(n => n.actions)"
                      ".filter(a => a.label == '%3').map(a => a.callback()).length");
        return ShellEval(js.arg(QString::fromUtf8(GnomeNotices), notice.id, label)).toInt() == 1;
    }
    if (OnMako())
        return QProcess::execute(
                   QStringLiteral("makoctl"),
                   {QStringLiteral("invoke"), QStringLiteral("-n"), notice.id, key}) == 0;
    // A click: dunst's own "action" command, as its left click does, for the newest notice (the
    // only one shown). Its menu does not always list the default action yet on a busy machine.
    if (key == QLatin1String("default"))
        return QProcess::execute(QStringLiteral("dunstctl"),
                                 {QStringLiteral("action"), QStringLiteral("0")}) == 0;
    QFile f(qEnvironmentVariable("DESKTOP_RUN") + QStringLiteral("/notify-pick"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    f.write(QStringLiteral("[%1,%2]").arg(notice.id, key).toUtf8() + '\n');
    f.close();
    return QProcess::execute(QStringLiteral("dunstctl"), {QStringLiteral("context")}) == 0;
}

void CloseAll() {
    if (OnGnome())
        ShellEval(
            QStringLiteral("%1.map(n => n.destroy()).length").arg(QString::fromUtf8(GnomeNotices)));
    else if (OnMako())
        QProcess::execute(QStringLiteral("makoctl"),
                          {QStringLiteral("dismiss"), QStringLiteral("-a")});
    else
        QProcess::execute(QStringLiteral("dunstctl"), {QStringLiteral("close-all")});
}

// Whether sway (or GNOME Shell) has the window of this title focused.
bool SwayFocused(const QString& title) {
    if (OnGnome())
        return ShellEval(QStringLiteral("global.display.focus_window ? "
                                        "global.display.focus_window.get_title() : ''"))
                   .toString() == title;
    const std::function<bool(const QJsonObject&)> walk = [&](const QJsonObject& node) {
        if (node.value(QStringLiteral("name")).toString() == title &&
            node.value(QStringLiteral("focused")).toBool())
            return true;
        for (const char* kids : {"nodes", "floating_nodes"})
            for (const QJsonValue& k : node.value(QLatin1String(kids)).toArray())
                if (walk(k.toObject())) return true;
        return false;
    };
    return walk(QJsonDocument::fromJson(Run(QStringLiteral("swaymsg"),
                                            {QStringLiteral("-t"), QStringLiteral("get_tree")})
                                            .toUtf8())
                    .object());
}

// The settings file is windows-1251 text.
QByteArray Cp1251(const QString& text) {
    QStringEncoder encoder("windows-1251");
    return encoder.encode(text);
}

bool HasServer() {
    return !qEnvironmentVariableIsEmpty("DESKTOP_NOTIFY_PID") || OnGnome();
}

void WaitOutLastMinute() {
    // No window holds after 23:59:00, the latest end there is.
    while (QTime::currentTime() >= QTime(23, 59)) QTest::qWait(500);
}

}  // namespace

class NotifyTest : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        program = std::make_unique<Program>();
        // The previous case's program and its window have gone.
        QTRY_VERIFY_WITH_TIMEOUT(desk.mainWindow() == 0, 5000);
    }
    void cleanup() { program.reset(); }

    // A repeating rule rings: its notice tells what, "Отключить звонок" in it silences the
    // ring at once and ends the repetition, which the notice then says; the action follows.
    void switchOffFromTheNotification() {
        if (!HasServer()) QSKIP("needs the desk with a notification server");
        const QString dir = program->folder();
        const QString ring = dir + QStringLiteral("/ring.wav");
        QVERIFY(writeSound(ring, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, {{1000, 8000}}));
        const QString fired = dir + QStringLiteral("/fired");
        WaitOutLastMinute();
        program->writeSettings(
            "[Main]\r\nRingOnEvent=0\r\n[Scheduler]\r\nRightsAmount=1\r\n"
            "Right1=" +
            Cp1251(QStringLiteral("Будильник")) + ",T,0000-2359,0:1111111,1:" +
            QFile::encodeName(ring) + ",1:3;1,1:/bin/touch " + QFile::encodeName(fired) + "\r\n");
        const QString wav = dir + QStringLiteral("/heard.wav");
        // The sway desk has no sound server: there the ring fails at once, the action runs,
        // and the repetition waits for its minute.
        const bool sound = !qEnvironmentVariableIsEmpty("PULSE_SERVER");
        {
            std::unique_ptr<SinkRecorder> recorder;
            if (sound) {
                recorder = std::make_unique<SinkRecorder>(wav);
                QVERIFY(recorder->started());
            }
            QProcess& p = program->start({}, true);
            const QString name = QStringLiteral("Будильник");
            QTRY_VERIFY_WITH_TIMEOUT(Showing(name).has_value(), 10000);
            const Shown first = *Showing(name);
            QCOMPARE(first.app, QStringLiteral("Зорелик"));
            QCOMPARE(first.body, QStringLiteral("00:00–23:59, ежедневно\nЗапуск: /bin/touch %1\n"
                                                "Звонок повторится ещё 2 раз(а), через 1 мин.")
                                     .arg(fired));
            if (!OnMako()) QCOMPARE(first.urgency, QStringLiteral("CRITICAL"));
            if (sound) {
                QTest::qWait(1500);
                QVERIFY(!QFile::exists(fired));  // still ringing: the action comes after
            }
            if (OnGnome()) {
                // A screenshot of the notice as it rang in GNOME's list of notifications, for
                // the README (in the desk's folder).
                ShellEval(QStringLiteral("imports.ui.main.panel.statusArea.dateMenu.menu.open()"));
                QTest::qWait(500);  // the menu's slide
                QDBusMessage shot = QDBusMessage::createMethodCall(
                    QStringLiteral("org.gnome.Shell.Screenshot"),
                    QStringLiteral("/org/gnome/Shell/Screenshot"),
                    QStringLiteral("org.gnome.Shell.Screenshot"), QStringLiteral("Screenshot"));
                shot << false << false
                     << qEnvironmentVariable("DESKTOP_RUN") + QStringLiteral("/notification.png");
                QDBusConnection::sessionBus().call(shot, QDBus::Block, 5000);
                ShellEval(QStringLiteral("imports.ui.main.panel.statusArea.dateMenu.menu.close()"));
            }

            QVERIFY(Press(first, QStringLiteral("switch-off")));
            // The action runs once the ring is silenced, and the notice says no more rings.
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(fired), 3000);
            QTRY_VERIFY_WITH_TIMEOUT(Showing(name) && Showing(name)->body.endsWith(
                                                          QStringLiteral("Повтор звонка отключён")),
                                     3000);
            QCOMPARE(Showing(name)->id, first.id);  // the same notification, replaced
            QCOMPARE(ShownNotifications().size(), qsizetype(1));
            QTest::qWait(500);
            if (recorder) recorder->stop();
            QVERIFY(!QString::fromUtf8(p.readAllStandardError())
                         .contains(QStringLiteral("no notification server")));
        }
        CloseAll();
        if (!sound) return;
        const QVector<ToneRun> runs = toneRuns(wav);
        qInfo().noquote() << "heard:" << describe(runs);
        double heardMs = 0;
        for (const ToneRun& r : runs)
            if (r.frequencyHz > 900 && r.frequencyHz < 1100) heardMs += r.lengthMs;
        QVERIFY2(heardMs > 800 && heardMs < 4500, qPrintable(describe(runs)));
    }

    // "Открыть" in the notice of a firing from the tray brings the window up in front, and so
    // does a click on the notice (dunst's "default" action).
    void openFromTheNotification_data() {
        QTest::addColumn<QString>("key");
        QTest::newRow("the button") << QStringLiteral("open");
        QTest::newRow("a click on the notice") << QStringLiteral("default");
    }
    void openFromTheNotification() {
        if (!HasServer()) QSKIP("needs the desk with a notification server");
        QFETCH(QString, key);
        const QString fired = program->folder() + QStringLiteral("/fired");
        WaitOutLastMinute();
        const QString name = QStringLiteral("Открой");
        program->writeSettings(
            "[Main]\r\nRingOnEvent=0\r\n[Scheduler]\r\nRightsAmount=1\r\n"
            "Right1=" +
            Cp1251(name) + ",T,0000-2359,0:1111111,0,0,1:/bin/touch " + QFile::encodeName(fired) +
            "\r\n");
        program->start();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(fired), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(Showing(name).has_value(), 5000);
        // The firing came from the tray and went back there.
        const xcb_window_t main = desk.mainWindow();
        QTRY_VERIFY_WITH_TIMEOUT(!desk.viewable(main), 5000);
        QVERIFY(Press(*Showing(name), key));
        QTRY_VERIFY_WITH_TIMEOUT(desk.viewable(main), 5000);
        if (OnMako() || OnGnome())
            QTRY_VERIFY_WITH_TIMEOUT(SwayFocused(Title), 5000);
        else
            QTRY_COMPARE_WITH_TIMEOUT(desk.activeWindow(), main, 5000);
        CloseAll();
    }

    // The window is up but behind another program's window when "Открыть" is pressed in the
    // notice: it comes in front (sway only marks a window urgent that asks for the focus).
    void openBringsAShownWindowInFront() {
        if (!HasServer()) QSKIP("needs the desk with a notification server");
        const QString dir = program->folder();
        const QString other = dir + QStringLiteral("/other.bin");
        QVERIFY(
            QFile::copy(QStringLiteral(ZORELIK_BUILD_DIR "/tests/programs/stand_in_tv"), other));
        WaitOutLastMinute();
        const QString name = QStringLiteral("Наверх");
        program->writeSettings(
            "[Main]\r\nRingOnEvent=0\r\n[Scheduler]\r\nRightsAmount=1\r\n"
            "Right1=" +
            Cp1251(name) + ",T,0000-2359,0:1111111,0,0,1:\r\n");
        program->start();
        QTRY_VERIFY_WITH_TIMEOUT(Showing(name).has_value(), 10000);
        const xcb_window_t main = desk.mainWindow();
        QTRY_VERIFY_WITH_TIMEOUT(!desk.viewable(main), 5000);
        // Up from the tray (a second start does what "Настройки..." does), then covered.
        QProcess& second = program->start();
        QVERIFY(second.waitForFinished(5000));
        QTRY_VERIFY_WITH_TIMEOUT(desk.viewable(main), 5000);
        const QString otherTitle = QStringLiteral("Другая программа");
        QProcess cover;
        cover.start(other, {otherTitle});
        QVERIFY(cover.waitForStarted());
        if (OnMako() || OnGnome())
            QTRY_VERIFY_WITH_TIMEOUT(SwayFocused(otherTitle), 8000);
        else
            QTRY_VERIFY_WITH_TIMEOUT(desk.activeWindow() != main && desk.activeWindow() != 0, 8000);
        QVERIFY(Press(*Showing(name), QStringLiteral("open")));
        if (OnMako() || OnGnome())
            QTRY_VERIFY_WITH_TIMEOUT(SwayFocused(Title), 5000);
        else
            QTRY_COMPARE_WITH_TIMEOUT(desk.activeWindow(), main, 5000);
        QVERIFY(desk.viewable(main));
        cover.terminate();
        cover.waitForFinished(5000);
        CloseAll();
    }

    // With no notification server the firing is what it was, and stderr says so once.
    void noServerFiresAsBefore() {
        if (HasServer()) QSKIP("needs a desk without a notification server");
        const QString fired = program->folder() + QStringLiteral("/fired");
        WaitOutLastMinute();
        program->writeSettings(
            "[Main]\r\nRingOnEvent=0\r\n[Scheduler]\r\nRightsAmount=2\r\n"
            "Right1=A,T,0000-2359,0:1111111,0,0,1:/bin/touch " +
            QFile::encodeName(fired) + "\r\nRight2=B,T,0000-2359,0:1111111,0,0,1:/bin/touch " +
            QFile::encodeName(fired) + "2\r\n");
        QProcess& p = program->start({}, true);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(fired) && QFile::exists(fired + "2"), 10000);
        QTest::qWait(500);
        p.terminate();
        QVERIFY(p.waitForFinished(5000));
        const QString errors = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(errors.count(QStringLiteral("zorelik: no notification server")), 1);
    }

  private:
    ShellDesktop desk;
    std::unique_ptr<Program> program;
};

QTEST_MAIN(NotifyTest)
#include "tst_Notify.moc"
