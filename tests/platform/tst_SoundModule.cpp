// SPDX-License-Identifier: GPL-3.0-or-later
// The program finds its sound module beside itself or in the installed layout, and without a
// usable module it goes on with no sound output. Each layout runs a copy of this test program
// in a folder of its own, since the module is looked for relative to the running program.
#include "platform/linux/SoundModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>

using namespace zorelik;

namespace {

const QString Module = QStringLiteral(ZORELIK_BUILD_DIR "/lib/zorelik/zorelik-sound.so");

// In the copy: what the program would get. Prints "loaded" or "none" and checks what a caller
// may rely on without a module.
int Inner(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    SoundModule sound;
    if (sound.load()) {
        std::puts("loaded");
        return 0;
    }
    QElapsedTimer clock;
    clock.start();
    sound.tone(440, 150);  // silent, but it takes its time
    const bool ok = clock.elapsed() >= 150 && !sound.open(QStringLiteral("/dev/null")) &&
                    !sound.play() && !sound.playing() && !sound.volume();
    sound.stop();
    sound.waitWhilePlaying();  // returns at once
    std::puts(ok ? "none" : "none, but misbehaving");
    return ok ? 0 : 1;
}

}  // namespace

class SoundModuleTest : public QObject {
    Q_OBJECT
  private slots:
    void layouts_data() {
        QTest::addColumn<QStringList>("files");  // "path=target" links or "path:text" files
        QTest::addColumn<QString>("outcome");
        QTest::newRow("build tree: lib/zorelik beside the program")
            << QStringList{"bin/lib/zorelik/zorelik-sound.so=" + Module} << "loaded";
        QTest::newRow("installed: ../lib/zorelik")
            << QStringList{"lib/zorelik/zorelik-sound.so=" + Module} << "loaded";
        QTest::newRow("no module") << QStringList{} << "none";
        QTest::newRow("a broken module beside, the installed one is used")
            << QStringList{"bin/lib/zorelik/zorelik-sound.so:not a library",
                           "lib/zorelik/zorelik-sound.so=" + Module}
            << "loaded";
        QTest::newRow("only a broken module")
            << QStringList{"bin/lib/zorelik/zorelik-sound.so:not a library"} << "none";
        QTest::newRow("a library that is not the module")
            << QStringList{"bin/lib/zorelik/zorelik-sound.so=" + QString(QT_LIBDIR) +
                           "/libQt6Test.so.6"}
            << "none";
        QTest::newRow("in the working folder only")
            << QStringList{"work/zorelik-sound.so=" + Module,
                           "work/lib/zorelik/zorelik-sound.so=" + Module}
            << "none";
    }
    void layouts() {
        QFETCH(QStringList, files);
        QFETCH(QString, outcome);
        if (QFile::exists(QStringLiteral(ZORELIK_INSTALLED_MODULE_DIR "/zorelik-sound.so")))
            QSKIP("an installed copy of the program's module would be found");
        QTemporaryDir dir;
        QDir root(dir.path());
        for (const QString& f : files) {
            const bool link = f.contains('=');
            const QString path = f.section(link ? '=' : ':', 0, 0);
            QVERIFY(root.mkpath(QFileInfo(root.filePath(path)).path()));
            if (link) {
                QVERIFY(QFile::link(f.section('=', 1), root.filePath(path)));
            } else {
                QFile file(root.filePath(path));
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(f.section(':', 1).toUtf8());
            }
        }
        QVERIFY(root.mkpath("bin") && root.mkpath("work"));
        const QString copy = root.filePath("bin/tst_SoundModule");
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
        QProcess p;
        p.setWorkingDirectory(root.filePath("work"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZORELIK_SOUND_MODULE_INNER", "1");
        p.setProcessEnvironment(env);
        p.start(copy, {});
        QVERIFY(p.waitForFinished(20000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(out, outcome);
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(err.contains("zorelik: no sound output"), outcome == "none");
    }
};

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet("ZORELIK_SOUND_MODULE_INNER")) return Inner(argc, argv);
    QCoreApplication app(argc, argv);
    SoundModuleTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SoundModule.moc"
