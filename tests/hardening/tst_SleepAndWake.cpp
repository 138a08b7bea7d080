// SPDX-License-Identifier: GPL-3.0-or-later
// The real program through a sleep it is told of: logind and KDE's power manager stand in as
// python-dbusmock services on private system and session buses, and libfaketime moves the
// program's wall clock while it "sleeps". The program takes logind's delay lock, has the power
// manager wake the machine a minute before the next rule, and after the resume fires at once
// a rule whose window still holds, tells once of one whose window went by, and wakes for the
// next. Started again after a run that ended less than a day before, it tells what it missed
// while it was not running. (A real suspend cannot be had on a test machine.)

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

constexpr char FakeTimeLib[] = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
constexpr char Python[] = "/usr/bin/python3";
constexpr char PowerDevil[] = "org.kde.Solid.PowerManagement";
constexpr char PowerDevilPath[] = "/org/kde/Solid/PowerManagement";

qint64 Utc(int h, int m) {
    return QDateTime(QDate(2024, 1, 1), QTime(h, m), Qt::UTC).toSecsSinceEpoch();
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A bus of its own: a dbus-daemon with an allow-all policy and nothing to activate.
class PrivateBus {
  public:
    PrivateBus(const QString& dir, const char* type) {
        const QString socket = dir + u'/' + QLatin1String(type) + QStringLiteral(".sock");
        const QString config = dir + u'/' + QLatin1String(type) + QStringLiteral(".conf");
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly)) return;
        f.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus "
                               "Configuration 1.0//EN\" "
                               "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                               "<busconfig><type>%1</type><listen>unix:path=%2</listen>"
                               "<auth>EXTERNAL</auth><policy context=\"default\">"
                               "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                               "</busconfig>\n")
                    .arg(QLatin1String(type), socket)
                    .toUtf8());
        f.close();
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                       QStringLiteral("--config-file=") + config});
        QElapsedTimer t;
        t.start();
        while (!QFile::exists(socket) && t.elapsed() < 5000) QTest::qWait(20);
        if (!QFile::exists(socket)) return;
        address_ = QStringLiteral("unix:path=") + socket;
        name_ = QStringLiteral("test-") + QLatin1String(type);
    }
    ~PrivateBus() {
        QDBusConnection::disconnectFromBus(name_);
        daemon_.terminate();
        daemon_.waitForFinished(3000);
    }
    bool ok() const { return !address_.isEmpty(); }
    const QString& address() const { return address_; }
    QDBusConnection connection() const { return QDBusConnection::connectToBus(address_, name_); }
    bool waitForName(const QString& name, int ms) const {
        QElapsedTimer t;
        t.start();
        QDBusConnection c = connection();
        while (t.elapsed() < ms) {
            if (c.interface() && c.interface()->isServiceRegistered(name).value()) return true;
            QTest::qWait(50);
        }
        return false;
    }

  private:
    QProcess daemon_;
    QString address_, name_;
};

}  // namespace

class SleepAndWakeTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void resumeFiresWhatHoldsAndTellsWhatWentBy();
    void startTellsWhatWentByWhileNotRunning();
    void powerManagerThatRefusesLeavesItToTheHelper();

  private:
    void setClock(const QString& wall);
    void writeRules();
    void startProgram();
    // Waits until the log holds a line containing `what`; the log's text.
    QByteArray waitInLog(const QString& log, const QByteArray& what, int ms);
    // The program's stderr read so far.
    QByteArray programErrors();
    bool emitPrepareForSleep(bool start);

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<PrivateBus> system_, session_;
    QProcess logind_, powerDevil_, program_;
    QByteArray errors_;
};

void SleepAndWakeTest::initTestCase() {
    if (!QFile::exists(QLatin1String(FakeTimeLib))) QSKIP("libfaketime is not installed");
    if (QProcess::execute(QLatin1String(Python),
                          {QStringLiteral("-c"), QStringLiteral("import dbusmock")}) != 0)
        QSKIP("python3-dbusmock is not installed");
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        QSKIP("dbus-daemon is not installed");
}

void SleepAndWakeTest::init() {
    dir_ =
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zorelik-sleep-XXXXXX"));
    QVERIFY(dir_->isValid());
    system_ = std::make_unique<PrivateBus>(dir_->path(), "system");
    session_ = std::make_unique<PrivateBus>(dir_->path(), "session");
    QVERIFY(system_->ok() && session_->ok());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), system_->address());
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), session_->address());
    logind_.setProcessEnvironment(env);
    logind_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    logind_.start(QLatin1String(Python),
                  {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--system"),
                   QStringLiteral("-t"), QStringLiteral("logind"), QStringLiteral("-l"),
                   dir_->filePath(QStringLiteral("logind.log"))});
    powerDevil_.setProcessEnvironment(env);
    powerDevil_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    powerDevil_.start(QLatin1String(Python),
                      {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("-l"),
                       dir_->filePath(QStringLiteral("powerdevil.log")), QLatin1String(PowerDevil),
                       QLatin1String(PowerDevilPath), QLatin1String(PowerDevil)});
    QVERIFY(system_->waitForName(QStringLiteral("org.freedesktop.login1"), 10000));
    QVERIFY(session_->waitForName(QLatin1String(PowerDevil), 10000));
    // The two calls of the power manager that the program makes, recorded in its log.
    QDBusConnection bus = session_->connection();
    for (const auto& [name, in, out, code] :
         {std::tuple{"scheduleWakeup", "sox", "u", "ret = dbus.UInt32(7)"},
          std::tuple{"clearWakeup", "i", "", ""}}) {
        QDBusMessage add = QDBusMessage::createMethodCall(
            QLatin1String(PowerDevil), QLatin1String(PowerDevilPath),
            QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("AddMethod"));
        add << QString() << QLatin1String(name) << QLatin1String(in) << QLatin1String(out)
            << QLatin1String(code);
        const QDBusMessage reply = bus.call(add);
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
    }
    errors_.clear();
}

void SleepAndWakeTest::cleanup() {
    if (program_.state() != QProcess::NotRunning) {
        program_.terminate();
        if (!program_.waitForFinished(5000)) program_.kill();
        program_.waitForFinished(2000);
    }
    for (QProcess* p : {&logind_, &powerDevil_}) {
        p->terminate();
        p->waitForFinished(3000);
    }
    session_.reset();
    system_.reset();
    dir_.reset();
}

void SleepAndWakeTest::setClock(const QString& wall) {
    QFile f(dir_->filePath(QStringLiteral("faketime")));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray("@") + wall.toUtf8() + "\n");
}

// Alpha's window lies wholly in the sleep; Bravo's still holds after it (and starts a program
// that says it ran); Charlie's comes after.
void SleepAndWakeTest::writeRules() {
    const QByteArray fired = dir_->filePath(QStringLiteral("fired-bravo")).toUtf8();
    QFile f(dir_->filePath(QStringLiteral("zorelik.INI")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(
        "[Main]\r\nRingOnEvent=0\r\nScreenSaverOff=0\r\n[TVConfig]\r\nTVPath=\r\nTVTitle=\r\n"
        "[Scheduler]\r\nRightsAmount=3\r\n"
        "Right1=Alpha,T,0830-0831,0:1111111,0,0,1:\r\n"
        "Right2=Bravo,T,0900-0910,0:1111111,0,0,1:/usr/bin/touch " +
        fired +
        "\r\n"
        "Right3=Charlie,T,1000-1001,0:1111111,0,0,1:\r\n");
}

void SleepAndWakeTest::startProgram() {
    const QString exe = dir_->filePath(QStringLiteral("zorelik"));
    QVERIFY(QFile::copy(QStringLiteral(ZORELIK_BUILD_DIR "/zorelik"), exe));
    QDir().mkpath(dir_->filePath(QStringLiteral("run")));
    QFile::setPermissions(dir_->filePath(QStringLiteral("run")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* gone : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_STATE_HOME"})
        env.remove(QLatin1String(gone));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), dir_->path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_->filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_STATE_HOME"), dir_->filePath(QStringLiteral("state")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_->filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), system_->address());
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), session_->address());
    env.insert(QStringLiteral("LD_PRELOAD"), QLatin1String(FakeTimeLib));
    env.insert(QStringLiteral("FAKETIME_TIMESTAMP_FILE"),
               dir_->filePath(QStringLiteral("faketime")));
    env.insert(QStringLiteral("FAKETIME_NO_CACHE"), QStringLiteral("1"));
    env.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               asan + (asan.isEmpty() ? "" : ":") + QStringLiteral("verify_asan_link_order=0"));
    program_.setProcessEnvironment(env);
    program_.start(exe, {});
    QVERIFY(program_.waitForStarted(5000));
}

QByteArray SleepAndWakeTest::waitInLog(const QString& log, const QByteArray& what, int ms) {
    QElapsedTimer t;
    t.start();
    QByteArray text;
    do {
        text = ReadAll(dir_->filePath(log));
        if (text.contains(what)) break;
        QTest::qWait(100);
    } while (t.elapsed() < ms);
    return text;
}

QByteArray SleepAndWakeTest::programErrors() {
    errors_ += program_.readAllStandardError();
    return errors_;
}

bool SleepAndWakeTest::emitPrepareForSleep(bool start) {
    QDBusMessage emit_ = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("EmitSignal"));
    emit_ << QStringLiteral("org.freedesktop.login1.Manager") << QStringLiteral("PrepareForSleep")
          << QStringLiteral("b") << QVariantList{start};
    return system_->connection().call(emit_).type() == QDBusMessage::ReplyMessage;
}

void SleepAndWakeTest::resumeFiresWhatHoldsAndTellsWhatWentBy() {
    setClock(QStringLiteral("2024-01-01 08:00:00"));
    writeRules();
    startProgram();

    // Running: the delay lock is taken, and the wake asked for a minute before Alpha.
    const QByteArray alphaWake = " " + QByteArray::number(Utc(8, 29));
    QByteArray log = waitInLog(QStringLiteral("powerdevil.log"), alphaWake, 15000);
    QVERIFY2(log.contains("scheduleWakeup") && log.contains(alphaWake), log.constData());
    QByteArray inhibits = ReadAll(dir_->filePath(QStringLiteral("logind.log")));
    QVERIFY2(inhibits.contains("Inhibit \"sleep\"") && inhibits.contains("\"delay\""),
             inhibits.constData());

    // To sleep: the wake stays set for Alpha (nothing clears it).
    QVERIFY(emitPrepareForSleep(true));
    QTest::qWait(1000);
    log = ReadAll(dir_->filePath(QStringLiteral("powerdevil.log")));
    QVERIFY2(log.trimmed().endsWith(alphaWake), log.constData());

    // Back at 09:05: Bravo fires at once, Alpha is told of once, the wake goes to Charlie.
    setClock(QStringLiteral("2024-01-01 09:05:00"));
    QElapsedTimer sinceResume;
    sinceResume.start();
    QVERIFY(emitPrepareForSleep(false));
    const QString fired = dir_->filePath(QStringLiteral("fired-bravo"));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(fired), 5000);
    const qint64 firedMs = sinceResume.elapsed();
    log = waitInLog(QStringLiteral("powerdevil.log"), " " + QByteArray::number(Utc(9, 59)), 5000);
    QVERIFY2(log.contains(" " + QByteArray::number(Utc(9, 59))), log.constData());
    QVERIFY2(log.contains("clearWakeup 7"), log.constData());
    inhibits = waitInLog(QStringLiteral("logind.log"), "", 0);
    QCOMPARE(inhibits.count("Inhibit \"sleep\""), 2);  // taken again after the resume

    QTest::qWait(2500);  // more ticks: nothing is told twice
    const QByteArray errors = programErrors();
    const QByteArray alpha = QStringLiteral(
                                 "Пока компьютер спал, прошло время правила «Alpha»: "
                                 "01.01.2024 08:30")
                                 .toUtf8();
    QVERIFY2(errors.count(alpha) == 1, errors.constData());
    QVERIFY2(!errors.contains("Bravo") && !errors.contains("Charlie"), errors.constData());
    qInfo("Bravo fired %lld ms after the resume was told", firedMs);
}

void SleepAndWakeTest::startTellsWhatWentByWhileNotRunning() {
    // The previous run ended at 08:00; the program starts again at 09:05.
    QDir().mkpath(dir_->filePath(QStringLiteral("state/zorelik")));
    const QString lastRun = dir_->filePath(QStringLiteral("state/zorelik/last-run"));
    {
        QFile f(lastRun);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::number(Utc(8, 0)) + '\n');
    }
    setClock(QStringLiteral("2024-01-01 09:05:00"));
    writeRules();
    startProgram();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir_->filePath(QStringLiteral("fired-bravo"))), 10000);
    QTest::qWait(1500);
    const QByteArray errors = programErrors();
    const QByteArray alpha =
        QStringLiteral("Пока программа не работала, прошло время правила «Alpha»: 01.01.2024 08:30")
            .toUtf8();
    QVERIFY2(errors.count(alpha) == 1, errors.constData());
    QVERIFY2(!errors.contains("Bravo"), errors.constData());
    QVERIFY(!QFile::exists(lastRun));  // a run under way is no run that ended

    // Its end is noted: about 09:05, the last moment it evaluated the rules.
    program_.terminate();
    QVERIFY(program_.waitForFinished(5000));
    const qint64 ended = ReadAll(lastRun).trimmed().toLongLong();
    QVERIFY2(ended >= Utc(9, 5) && ended < Utc(9, 6), ReadAll(lastRun).constData());
}

// A power manager that refuses the moment (an older one, or one without a wake alarm): the
// helper beside the program is asked instead, with the same moment.
void SleepAndWakeTest::powerManagerThatRefusesLeavesItToTheHelper() {
    QDBusMessage refuse = QDBusMessage::createMethodCall(
        QLatin1String(PowerDevil), QLatin1String(PowerDevilPath),
        QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("AddMethod"));
    refuse << QString() << QStringLiteral("scheduleWakeup") << QStringLiteral("sox")
           << QStringLiteral("u")
           << QStringLiteral(
                  "raise dbus.exceptions.DBusException('no wake alarm here', "
                  "name='org.freedesktop.DBus.Error.NotSupported')");
    QCOMPARE(session_->connection().call(refuse).type(), QDBusMessage::ReplyMessage);
    QVERIFY(QFile::copy(QStringLiteral(ZORELIK_BUILD_DIR "/zorelik-wake"),
                        dir_->filePath(QStringLiteral("zorelik-wake"))));
    // Tomorrow by the real clock: the helper reads the real one, and a moment it has passed
    // would be refused.
    const QDate tomorrow = QDateTime::currentDateTimeUtc().date().addDays(1);
    setClock(tomorrow.toString(Qt::ISODate) + QStringLiteral(" 08:00:00"));
    writeRules();
    startProgram();

    const QByteArray alphaWake =
        QByteArray::number(QDateTime(tomorrow, QTime(8, 29), Qt::UTC).toSecsSinceEpoch());
    QByteArray errors;
    QByteArray helper;  // the helper's command line, while it waits
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000) {
        errors = programErrors();
        const QByteArray children =
            ReadAll(QStringLiteral("/proc/%1/task/%1/children").arg(program_.processId()));
        for (const QByteArray& child : children.split(' ')) {
            const QByteArray line =
                ReadAll(QStringLiteral("/proc/%1/cmdline").arg(QLatin1String(child)));
            if (line.contains("zorelik-wake")) helper = line;
        }
        if (!helper.isEmpty() || errors.contains("нет права")) break;
        QTest::qWait(100);
    }
    QVERIFY2(errors.contains("zorelik: PowerDevil: no wake alarm here"), errors.constData());
    if (helper.isEmpty()) {
        // Not root: the copy has no capability, and the program says so.
        QVERIFY2(errors.contains(QStringLiteral("нет права будить компьютер").toUtf8()),
                 errors.constData());
        return;
    }
    QCOMPARE(helper,
             dir_->filePath(QStringLiteral("zorelik-wake")).toUtf8() + '\0' + alphaWake + '\0');
}

QTEST_GUILESS_MAIN(SleepAndWakeTest)
#include "tst_SleepAndWake.moc"
