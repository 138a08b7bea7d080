// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-process figures of a tray program on a StatusNotifierItem tray (a watcher and a host on
// the session bus):
//   sni_probe registered PROGRAM [RUNS]  time from start to its item in the watcher's list
//   sni_probe rss PROGRAM [SECONDS]      resident memory once it has idled with its item shown
// Each run starts a copy of PROGRAM in a fresh folder (its own settings file).
#include "platform/linux/StatusNotifierItem.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Whether the watcher lists an item of that process (entries: "name" or "name/path").
bool Registered(QDBusConnection& bus, qint64 pid) {
    const QStringList items = zorelik::StatusNotifierWatcherProperty(
                                  bus, QStringLiteral("RegisteredStatusNotifierItems"), 1000)
                                  .toStringList();
    for (const QString& entry : items) {
        const auto owner = bus.interface()->servicePid(entry.section(u'/', 0, 0));
        if (owner.isValid() && qint64(owner.value()) == pid) return true;
    }
    return false;
}

struct Run {
    QTemporaryDir dir;
    QProcess process;
};

// timer: started as the program's process is (its copy made before, so that the copy of a
// large build is not counted as its start).
void Start(Run& run, const QString& program, QElapsedTimer* timer = nullptr) {
    const QString copy = run.dir.filePath(QFileInfo(program).fileName());
    QFile::copy(program, copy);
    // The program's sound module, where it looks beside itself (the bare program has none).
    const QString modules = QFileInfo(program).absolutePath() + QStringLiteral("/lib");
    if (QFileInfo::exists(modules)) QFile::link(modules, run.dir.filePath(QStringLiteral("lib")));
    run.process.setProcessChannelMode(QProcess::ForwardedChannels);
    if (timer) timer->start();
    run.process.start(copy, {});
    run.process.waitForStarted();
}

void Stop(Run& run) {
    run.process.terminate();
    if (!run.process.waitForFinished(5000)) run.process.kill();
    run.process.waitForFinished(3000);
}

long StatusKb(qint64 pid, const char* key) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ')[0].toLong();
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s registered|rss PROGRAM [N]\n", argv[0]);
        return 2;
    }
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString program = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    const QByteArray name = QFileInfo(program).fileName().toLocal8Bit();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return 2;

    if (mode == QLatin1String("registered")) {
        const int runs = argc > 3 ? std::atoi(argv[3]) : 10;
        std::vector<double> ms;
        for (int i = 0; i < runs; ++i) {
            Run run;
            QElapsedTimer t;
            Start(run, program, &t);
            while (!Registered(bus, run.process.processId()) && t.elapsed() < 10000)
                QThread::usleep(500);
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
            Stop(run);
            QThread::msleep(300);
        }
        std::sort(ms.begin(), ms.end());
        std::printf("%s: start to item registered, %d runs: median %.1f ms, min %.1f, max %.1f\n",
                    name.constData(), runs, ms[ms.size() / 2], ms.front(), ms.back());
    } else {
        const int seconds = argc > 3 ? std::atoi(argv[3]) : 10;
        Run run;
        Start(run, program);
        while (!Registered(bus, run.process.processId())) QThread::msleep(5);
        QThread::sleep(seconds);
        const qint64 pid = run.process.processId();
        std::printf("%s: after %d s with its item shown: VmRSS %ld kB, RssAnon %ld kB\n",
                    name.constData(), seconds, StatusKb(pid, "VmRSS:"), StatusKb(pid, "RssAnon:"));
        Stop(run);
    }
    return 0;
}
