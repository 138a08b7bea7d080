// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <cmath>

namespace zorelik::test {

// Raw samples of the sink's monitor as they arrive, each chunk stamped on arrival, so the
// moment a sample reached the sink is known to within one small recording fragment.
class MonitorTap {
  public:
    explicit MonitorTap(const QElapsedTimer& clock) : clock_(clock) {
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] { take(); });
        process_.start("parecord", {"--raw", "-d", "testsink.monitor", "--format=float32le",
                                    "--rate=44100", "--channels=1", "--latency-msec=5"});
        process_.waitForStarted();
        settle(700);
    }
    ~MonitorTap() {
        process_.kill();
        process_.waitForFinished();
    }
    void settle(int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    void reset() { firstLoudNs_ = -1; }
    qint64 firstLoudNs() const { return firstLoudNs_; }

  private:
    void take() {
        const qint64 now = clock_.nsecsElapsed();
        pending_ += process_.readAllStandardOutput();
        const qsizetype samples = pending_.size() / qsizetype(sizeof(float));
        const auto* x = reinterpret_cast<const float*>(pending_.constData());
        for (qsizetype i = 0; i < samples && firstLoudNs_ < 0; ++i)
            if (std::fabs(x[i]) > 0.02f) firstLoudNs_ = now - qint64((samples - i) * 1e9 / 44100);
        pending_.remove(0, samples * qsizetype(sizeof(float)));
    }
    const QElapsedTimer& clock_;
    QProcess process_;
    QByteArray pending_;
    qint64 firstLoudNs_ = -1;
};

}  // namespace zorelik::test
