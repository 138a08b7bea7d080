// SPDX-License-Identifier: GPL-3.0-or-later
// The real program on an X desk: a rule's program that cannot start (a quoted path with a
// blank, in a folder that is not there) is named, whole, in the window's status line, read
// as an assistive technology reads it (AT-SPI), and on standard error.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Prints the text of every status bar of every application on the accessibility bus.
constexpr char StatusLines[] = R"(
import pyatspi
def walk(acc):
    try:
        if acc.getRoleName() == 'status bar':
            print(acc.name)
        for i in range(acc.childCount):
            child = acc.getChildAtIndex(i)
            if child is not None:
                walk(child)
    except Exception:
        pass
desktop = pyatspi.Registry.getDesktop(0)
for i in range(desktop.childCount):
    app = desktop.getChildAtIndex(i)
    if app is not None:
        walk(app)
)";

QString statusLines() {
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"), QLatin1String(StatusLines)});
    if (!py.waitForFinished(10000)) {
        py.kill();
        py.waitForFinished();
        return {};
    }
    return QString::fromUtf8(py.readAllStandardOutput());
}

}  // namespace

class StartFailureShownTest : public QObject {
    Q_OBJECT
  private slots:
    void missingProgramInTheStatusLine();
};

void StartFailureShownTest::missingProgramInTheStatusLine() {
    QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "run inside the test desktop");
    if (!QFile::exists(QStringLiteral("/usr/lib/python3/dist-packages/pyatspi")))
        QSKIP("python3-pyatspi is not installed");
    // Accessibility on for the session, as a screen reader turns it on.
    QProcess on;
    on.start(QStringLiteral("dbus-send"),
             {QStringLiteral("--session"), QStringLiteral("--print-reply"),
              QStringLiteral("--dest=org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
              QStringLiteral("org.freedesktop.DBus.Properties.Set"),
              QStringLiteral("string:org.a11y.Status"), QStringLiteral("string:IsEnabled"),
              QStringLiteral("variant:boolean:true")});
    QVERIFY(on.waitForFinished(10000));
    QVERIFY2(on.exitCode() == 0, "no accessibility bus (at-spi2-core)");

    QTemporaryDir dir;
    const QString exe = dir.filePath(QStringLiteral("zorelik"));
    QVERIFY(QFile::copy(QStringLiteral(ZORELIK_BUILD_DIR "/zorelik"), exe));
    const QString missing = dir.filePath(QStringLiteral("my dir/prog.sh"));
    while (QTime::currentTime() >= QTime(23, 58, 50)) QTest::qWait(500);
    {
        QFile ini(dir.filePath(QStringLiteral("zorelik.INI")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Scheduler]\r\nRightsAmount=1\r\nRight1=Missing,T,0000-2359,0:1111111,0,0,1:\"" +
                  QFile::encodeName(missing) + "\" -x\r\n");
    }
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    program.setProcessEnvironment(env);
    program.start(exe, {});
    QVERIFY(program.waitForStarted());

    const QString told =
        QStringLiteral("Невозможно запустить «%1»: нет такой программы или файла").arg(missing);
    QString seen;
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired() && !(seen = statusLines()).contains(told)) QTest::qWait(300);
    program.kill();
    program.waitForFinished(5000);
    QVERIFY2(seen.contains(told), qPrintable(QStringLiteral("status lines: ") + seen));
    QVERIFY(QString::fromUtf8(program.readAllStandardError())
                .contains(QStringLiteral("cannot start \"%1\"").arg(missing)));
}

QTEST_GUILESS_MAIN(StartFailureShownTest)
#include "tst_StartFailureShown.moc"
