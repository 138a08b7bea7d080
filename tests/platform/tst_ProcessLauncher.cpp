// SPDX-License-Identifier: GPL-3.0-or-later
// The launcher with real child processes: arguments arrive literally, the working folder is
// set, documents go to xdg-open, failures go to stderr, and no child is left a zombie.
#include "platform/linux/ProcessLauncher.h"
#include "support/ArgvRecord.h"

#include <fcntl.h>
#include <unistd.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

using namespace zorelik;

namespace {

void WriteScript(const QString& path, const QByteArray& body) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(body);
    // Closed before anything runs the script: Linux refuses to execute a file that is still open
    // for writing.
    f.close();
    QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

// Zombie children of this process, from /proc.
int Zombies() {
    int count = 0;
    const QByteArray self = QByteArray::number(qint64(getpid()));
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        QFile stat(it.next() + QStringLiteral("/stat"));
        // A process may end between the listing and this open, and /proc also has folders that are
        // no process, so a failed open is skipped.
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = stat.readAll();
        // The process name stands in brackets and may itself hold blanks or brackets, so splitting
        // starts after the last one. From "77 (a b) Z 45 ..." this leaves "Z", "45", ...: state
        // first, parent second. It counts if our own pid is 45.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[0] == "Z" && fields[1] == self) ++count;
    }
    return count;
}

}  // namespace

// Each launch is observed through a file: the child records its arguments and folder at the path
// in ZORELIK_ARGV_OUT, and the test waits for that file to appear. The file must therefore be gone
// before every launch, or an old record would pass for the new one.
class ProcessLauncherTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void argumentsArriveLiterally_data();
    void argumentsArriveLiterally();
    void workingFolder();
    void programOnPath();
    void documentOpensWithDesktop_data();
    void documentOpensWithDesktop();
    void failureGoesToStderr();
    void noZombies();

  private:
    QTemporaryDir dir_;
    QString out_;
    QString bin_;
    QByteArray oldPath_;
};

void ProcessLauncherTest::initTestCase() {
    QVERIFY(dir_.isValid());
    bin_ = dir_.filePath("bin");
    QVERIFY(QDir().mkpath(bin_));
    QVERIFY(QFile::copy(ZORELIK_ARGV_RECORDER, bin_ + "/zorelik-recorder"));
    // A stand-in desktop opener that records what it was asked to open.
    WriteScript(bin_ + "/xdg-open",
                "#!/bin/sh\nprintf 'xdg-open\\0' > \"$ZORELIK_ARGV_OUT.part\"\n"
                "for a; do printf '%s\\0' \"$a\" >> \"$ZORELIK_ARGV_OUT.part\"; done\n"
                "mv \"$ZORELIK_ARGV_OUT.part\" \"$ZORELIK_ARGV_OUT\"\n");
    oldPath_ = qgetenv("PATH");
    qputenv("PATH", bin_.toLocal8Bit() + ':' + oldPath_);
    out_ = dir_.filePath("argv.out");
    qputenv("ZORELIK_ARGV_OUT", out_.toLocal8Bit());
}

void ProcessLauncherTest::init() {
    QFile::remove(out_);
}

void ProcessLauncherTest::argumentsArriveLiterally_data() {
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<QStringList>("args");
    QTest::newRow("none") << "" << QStringList{};
    QTest::newRow("blanks, quotes and shell characters")
        << R"(one "two words" 'a;b' c\ d ; rm -rf $HOME * `id` | x)"
        << QStringList{"one", "two words", "a;b", "c d",  ";", "rm",
                       "-rf", "$HOME",     "*",   "`id`", "|", "x"};
    QTest::newRow("Cyrillic and an embedded quote")
        << R"("Утро \"бодрое\"" файл.txt)" << QStringList{R"(Утро "бодрое")", "файл.txt"};
}

void ProcessLauncherTest::argumentsArriveLiterally() {
    QFETCH(QString, parameters);
    QFETCH(QStringList, args);
    // The launcher is a temporary, gone at the end of this statement, so the child has to outlive
    // it.
    ProcessLauncher().ShellLaunch(ZORELIK_ARGV_RECORDER, parameters, QString());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out_), 10000);
    const test::ArgvRecord r = test::ReadArgvRecord(out_);
    QCOMPARE(r.args, args);
    // With an empty folder the child stays in the current one.
    QCOMPARE(r.cwd, QDir::currentPath());
}

void ProcessLauncherTest::workingFolder() {
    const QString folder = dir_.filePath("folder with blanks");
    QVERIFY(QDir().mkpath(folder));
    ProcessLauncher().ShellLaunch(ZORELIK_ARGV_RECORDER, "x", folder + "/");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out_), 10000);
    // The recorded folder has links resolved and no trailing slash, hence the canonical path on
    // the expected side.
    QCOMPARE(test::ReadArgvRecord(out_).cwd, QDir(folder).canonicalPath());

    // A relative program path with its own folder as the working folder, as a TV rule starts
    // its program: the path is taken from where we stand, not from inside that folder.
    QFile::remove(out_);
    const QString old = QDir::currentPath();
    // From here the program is bin/zorelik-recorder. Looked up after changing into bin/, it would
    // be bin/bin/zorelik-recorder, which does not exist.
    QDir::setCurrent(dir_.path());
    ProcessLauncher().ShellLaunch("bin/zorelik-recorder", "", "bin/");
    // Put back before the checks, which leave the function when they fail.
    QDir::setCurrent(old);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out_), 10000);
    QCOMPARE(test::ReadArgvRecord(out_).cwd, QDir(bin_).canonicalPath());
}

void ProcessLauncherTest::programOnPath() {
    ProcessLauncher().ShellLaunch("zorelik-recorder", "from-path", QString());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out_), 10000);
    QCOMPARE(test::ReadArgvRecord(out_).args, QStringList{"from-path"});
}

void ProcessLauncherTest::documentOpensWithDesktop_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("opened");
    // The leading dash makes the absolute path matter: a bare "-notes.txt" could be read as an
    // option by the opener.
    const QString doc = dir_.filePath("-notes.txt");
    QFile f(doc);
    f.open(QIODevice::WriteOnly);
    QTest::newRow("a document, by its absolute path") << doc << doc;
    QTest::newRow("a folder") << dir_.path() << dir_.path();
    QTest::newRow("a URL") << "https://example.org/a?b=c"
                           << "https://example.org/a?b=c";
}

void ProcessLauncherTest::documentOpensWithDesktop() {
    QFETCH(QString, file);
    QFETCH(QString, opened);
    // The parameters must not reach the opener: its only argument is the document.
    ProcessLauncher().ShellLaunch(file, "ignored", QString());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out_), 10000);
    QCOMPARE(test::ReadArgvRecord(out_).args, QStringList{opened});
}

void ProcessLauncherTest::failureGoesToStderr() {
    QTemporaryFile err;
    QVERIFY(err.open());
    // Flushed before the switch so that earlier buffered text does not land in the captured file.
    fflush(stderr);
    const int saved = dup(2);
    dup2(err.handle(), 2);
    ProcessLauncher().ShellLaunch("/nonexistent/program", "a b", QString());
    // Here the program exists and only its folder is missing; that must fail too, not run the
    // program somewhere else.
    ProcessLauncher().ShellLaunch(ZORELIK_ARGV_RECORDER, "a", dir_.filePath("missing-folder"));
    fflush(stderr);
    // The real stderr is back before any check, so a failing check can still report there.
    dup2(saved, 2);
    ::close(saved);
    err.seek(0);  // the offset is shared with the redirected stderr
    const QByteArray text = err.readAll();
    QVERIFY2(text.contains("cannot start \"/nonexistent/program\""), text.constData());
    QVERIFY2(text.count("cannot start") == 2, text.constData());
    // Gives a child started by mistake time to write its record; no file then means neither launch
    // ran.
    QTest::qWait(200);
    QVERIFY(!QFile::exists(out_));
}

void ProcessLauncherTest::noZombies() {
    // One launcher for the run, as the program has, and one gone before its child ended.
    ProcessLauncher launcher;
    for (int k = 0; k < 3; ++k) {
        QFile::remove(out_);
        launcher.ShellLaunch(ZORELIK_ARGV_RECORDER, QString::number(k), QString());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out_), 10000);
    }
    QFile::remove(out_);
    ProcessLauncher().ShellLaunch(ZORELIK_ARGV_RECORDER, "last", QString());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out_), 10000);
    QTest::qWait(200);  // time for the children to have exited and been reaped
    QCOMPARE(Zombies(), 0);
}

QTEST_GUILESS_MAIN(ProcessLauncherTest)
#include "tst_ProcessLauncher.moc"
