// A stand-in for the TV program in the tests: it takes its channel from the hand-over file
// beside it ([MainTVCtl] InitCh), opens a window titled "Zorelik Stand-in TV" and logs to the
// file beside it named like itself with ".log": "channel=N" at start, "closed" when its window
// is closed.
#include "rules/Profile.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QWidget>

namespace {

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

    TvWindow w;
    w.setWindowTitle(QStringLiteral("Zorelik Stand-in TV"));
    w.resize(200, 120);
    w.show();
    return app.exec();
}
