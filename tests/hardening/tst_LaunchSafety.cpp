// SPDX-License-Identifier: GPL-3.0-or-later
// A rule's command line reaches the started program as exactly the arguments the splitting rule
// gives (the program up to the first blank; the rest split into words as a shell user quotes
// them, with nothing expanded), and never passes through a shell: a real child records the
// arguments it received, and no shell syntax has any effect.

#include "platform/linux/ProcessLauncher.h"
#include "support/ArgvRecord.h"
#include "support/PortRig.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zorelik;
using namespace zorelik::test;

namespace {

const QString Recorder = QStringLiteral(ZORELIK_ARGV_RECORDER);

QStringList Recorded(const QString& file) {
    const ArgvRecord r = ReadArgvRecord(file);
    if (!r.found) return {QStringLiteral("<nothing recorded>")};
    return r.args;
}

}  // namespace

class LaunchSafetyTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanupTestCase();
    void argumentsArriveExactly_data();
    void argumentsArriveExactly();
    void quotedProgramTakenWhole_data();
    void quotedProgramTakenWhole();
    void cannotStartIsToldNamingThePath_data();
    void cannotStartIsToldNamingThePath();

  private:
    QTemporaryDir dir_;
    QString oldCwd_;
};

void LaunchSafetyTest::initTestCase() {
    // The child starts in our folder: shell syntax that did run would leave files here.
    oldCwd_ = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir_.path()));
    // The recorder also under a Cyrillic folder name.
    QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("Программы")));
    QVERIFY(QFile::copy(Recorder, dir_.filePath(QStringLiteral("Программы/запись"))));
    QFile(dir_.filePath(QStringLiteral("Программы/запись")))
        .setPermissions(QFileDevice::ExeOwner | QFileDevice::ReadOwner);
}

void LaunchSafetyTest::cleanupTestCase() {
    QDir::setCurrent(oldCwd_);
}

void LaunchSafetyTest::argumentsArriveExactly_data() {
    QTest::addColumn<QString>("program");  // empty: the recorder at its build path
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("plain") << QString() << "--min /tmp/news.txt"
                           << QStringList{"--min", "/tmp/news.txt"};
    QTest::newRow("no parameters") << QString() << QString() << QStringList{};
    QTest::newRow("command separators")
        << QString() << "a; touch CANARY && touch CANARY || touch CANARY & x"
        << QStringList{"a;", "touch", "CANARY", "&&", "touch", "CANARY",
                       "||", "touch", "CANARY", "&",  "x"};
    QTest::newRow("substitutions")
        << QString() << "$(touch CANARY) `touch CANARY` $HOME ${PATH} $((1+1))"
        << QStringList{"$(touch", "CANARY)", "`touch", "CANARY`", "$HOME", "${PATH}", "$((1+1))"};
    QTest::newRow("pipes and redirections")
        << QString() << "| tee CANARY > CANARY 2>&1 < /etc/passwd >>CANARY"
        << QStringList{"|", "tee", "CANARY", ">", "CANARY", "2>&1", "<", "/etc/passwd", ">>CANARY"};
    QTest::newRow("globs and tilde") << QString() << "* *.txt ~ ~/x [a-z]? {a,b}"
                                     << QStringList{"*", "*.txt", "~", "~/x", "[a-z]?", "{a,b}"};
    QTest::newRow("quotes") << QString() << R"("two words" 'single "quoted"' mixed"x y"'z w' "")"
                            << QStringList{"two words", R"(single "quoted")", "mixedx yz w", ""};
    QTest::newRow("backslashes") << QString() << R"(a\ b \"q\" "in \"double\" \$x \n" 'in \single')"
                                 << QStringList{"a b", R"("q")", R"(in "double" $x \n)",
                                                R"(in \single)"};
    QTest::newRow("blanks and tabs")
        << QString() << "   a  \t  b\t\tc   " << QStringList{"a", "b", "c"};
    QTest::newRow("unclosed quote")
        << QString() << "\"runs to the end  of it" << QStringList{"runs to the end  of it"};
    QTest::newRow("cyrillic") << QString() << "Фильмы \"вечер, кино\" ёж 'Ъ ъ'"
                              << QStringList{"Фильмы", "вечер, кино", "ёж", "Ъ ъ"};
    QTest::newRow("cyrillic program folder")
        << QStringLiteral("Программы/запись") << "--список Фильмы"
        << QStringList{"--список", "Фильмы"};
    QTest::newRow("an option-like first word")
        << QString() << "-rf / --help" << QStringList{"-rf", "/", "--help"};
    const QString huge(60000, u'я');  // 120 000 bytes: near the kernel's limit of one argument
    QTest::newRow("a very long argument") << QString() << "x " + huge << QStringList{"x", huge};
    QStringList many;
    for (int k = 0; k < 2000; ++k) many << QString::number(k);
    QTest::newRow("two thousand arguments") << QString() << many.join(u' ') << many;
}

void LaunchSafetyTest::argumentsArriveExactly() {
    QFETCH(QString, program);
    QFETCH(QString, parameters);
    QFETCH(QStringList, expected);
    const QString out = dir_.filePath(QStringLiteral("argv"));
    QFile::remove(out);
    qputenv("ZORELIK_ARGV_OUT", QFile::encodeName(out));

    PortRig<ProcessLauncher> rig;
    const QString exe = program.isEmpty() ? Recorder : dir_.filePath(program);
    rig.addRule(QStringLiteral("Запуск,T,0000-2359,0:1111111,0,0,1:") + exe +
                (parameters.isNull() ? QString() : u' ' + parameters));
    QCOMPARE(rig.tickAt(rig.clock.now()), QString());
    QCOMPARE(rig.list.shown.size(), 1);

    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), 10000);
    QCOMPARE(Recorded(out), expected);
    QVERIFY2(!QFile::exists(dir_.filePath(QStringLiteral("CANARY"))), "a shell ran the line");
}

void LaunchSafetyTest::quotedProgramTakenWhole_data() {
    QTest::addColumn<QString>("command");  // %1: the folder with blanks
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("with parameters")
        << "\"%1/запись\" --min \"two words\"" << QStringList{"--min", "two words"};
    QTest::newRow("without parameters") << "\"%1/запись\"" << QStringList{};
    QTest::newRow("blanks after the quote") << "\"%1/запись\"   a  b" << QStringList{"a", "b"};
}

// A program in a folder with a blank, its path in double quotes: started whole, no shell, the
// rest split into its arguments as before.
void LaunchSafetyTest::quotedProgramTakenWhole() {
    QFETCH(QString, command);
    QFETCH(QStringList, expected);
    const QString folder = dir_.filePath(QStringLiteral("my programs"));
    QVERIFY(QDir().mkpath(folder));
    QFile::remove(folder + QStringLiteral("/запись"));
    QVERIFY(QFile::copy(Recorder, folder + QStringLiteral("/запись")));
    const QString out = dir_.filePath(QStringLiteral("argv"));
    QFile::remove(out);
    qputenv("ZORELIK_ARGV_OUT", QFile::encodeName(out));

    PortRig<ProcessLauncher> rig;
    rig.addRule(QStringLiteral("Запуск,T,0000-2359,0:1111111,0,0,1:") + command.arg(folder));
    QCOMPARE(rig.tickAt(rig.clock.now()), QString());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), 10000);
    QCOMPARE(Recorded(out), expected);
    QVERIFY(rig.actionFailures.isEmpty());
}

void LaunchSafetyTest::cannotStartIsToldNamingThePath_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("told");
    QTest::newRow("a quoted path that is not there")
        << "\"/nonexistent/my dir/prog.sh\" -x"
        << "Невозможно запустить «/nonexistent/my dir/prog.sh»: нет такой программы или файла";
    QTest::newRow("an unquoted path cut at its blank")
        << "/nonexistent/my dir/prog.sh"
        << "Невозможно запустить «/nonexistent/my»: нет такой программы или файла";
}

// A program that cannot start is told to the window (its status line), naming the path; the
// firing goes on as before.
void LaunchSafetyTest::cannotStartIsToldNamingThePath() {
    QFETCH(QString, command);
    QFETCH(QString, told);
    PortRig<ProcessLauncher> rig;
    rig.addRule(QStringLiteral("Запуск,T,0000-2359,0:1111111,0,0,1:") + command);
    QCOMPARE(rig.tickAt(rig.clock.now()), QString());
    QCOMPARE(rig.list.shown.size(), 1);
    QCOMPARE(rig.actionFailures, QStringList{told});
}

QTEST_GUILESS_MAIN(LaunchSafetyTest)
#include "tst_LaunchSafety.moc"
