// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for the TV program in the tests: it takes its channel from the hand-over file
// beside it ([MainTVCtl] InitCh), opens a window titled "Zorelik Stand-in TV" (or the title
// given as its argument) and logs to the file beside it named like itself with ".log":
// "channel=N" and "pid=N" at start, "closed" when its window is closed, "terminated" when it
// gets SIGTERM (and then it ends).
#include "rules/Profile.h"

#include <fcntl.h>
#include <unistd.h>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QWidget>
#include <csignal>

namespace {

int logFd = -1;

void OnTerm(int) {
    static const char line[] = "terminated\n";
    if (write(logFd, line, sizeof line - 1) < 0) _exit(1);
    _exit(0);
}

void Log(const QByteArray& line) {
    QFile f(QCoreApplication::applicationFilePath() + QStringLiteral(".log"));
    if (f.open(QIODevice::Append)) f.write(line + '\n');
}

class TvWindow : public QWidget {
  protected:
    void closeEvent(QCloseEvent* e) override {
        Log("closed");
        e->accept();
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QString handOver = QCoreApplication::applicationFilePath();
    const qsizetype dot = handOver.lastIndexOf(u'.');
    if (dot > handOver.lastIndexOf(u'/')) handOver.truncate(dot);
    handOver += QStringLiteral(".MSG");
    const QString channel =
        zorelik::ReadProfileString(u"MainTVCtl", u"InitCh", QStringLiteral("none"), handOver);
    Log("channel=" + channel.toUtf8());
    Log("pid=" + QByteArray::number(qint64(getpid())));
    logFd = ::open(QFile::encodeName(QCoreApplication::applicationFilePath() + ".log").constData(),
                   O_WRONLY | O_APPEND | O_CLOEXEC);
    std::signal(SIGTERM, OnTerm);

    TvWindow w;
    w.setWindowTitle(argc > 1 ? QString::fromLocal8Bit(argv[1])
                              : QStringLiteral("Zorelik Stand-in TV"));
    w.resize(200, 120);
    w.show();
    return app.exec();
}
