// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/HelperWake.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <cstdio>

namespace zorelik {

namespace {

// Keeps at most one helper process waiting for the wake moment and turns its output and exit code
// into callbacks. arm() stops the helper of another moment and starts a new one, whose "armed "
// line sets armed_ and calls onArmed. A helper that ends by itself goes through finished(), which
// decides whether onFailed is told; one ended by stop() is not reported.
constexpr char HelperName[] = "zorelik-wake";
// The helper's exit codes (see src/wake/zorelik-wake.c).
constexpr int BadTime = 2;
constexpr int NotAllowed = 3;
constexpr int NoWakeAlarm = 4;

}  // namespace

HelperWake::HelperWake(QString helperPath) : path_(std::move(helperPath)) {}

HelperWake::~HelperWake() {
    stop();
}

QString HelperWake::Find(const QString& programDir) {
    // For /opt/z/bin the second place is /opt/z/bin/../lib/zorelik, which cleanPath turns into
    // /opt/z/lib/zorelik.
    for (const QString& dir : {programDir, programDir + QStringLiteral("/../lib/zorelik")}) {
        const QFileInfo f(QDir(dir).filePath(QLatin1String(HelperName)));
        if (f.isFile() && f.isExecutable()) return QDir::cleanPath(f.absoluteFilePath());
    }
    return {};
}

void HelperWake::arm(qint64 epochSecond) {
    // The helper that waits for this moment still holds it.
    if (process_ && process_->state() != QProcess::NotRunning && at_ == epochSecond) return;
    stop();
    at_ = epochSecond;
    armed_ = false;
    process_ = std::make_unique<QProcess>();
    QProcess* p = process_.get();
    // It reads no environment; an empty one makes that plain and passes nothing on.
    p->setProcessEnvironment(QProcessEnvironment());
    QObject::connect(p, &QProcess::readyReadStandardOutput, p, [this, p, epochSecond] {
        // Output may arrive in pieces; only whole lines are read, the rest waits for the next
        // signal.
        while (p->canReadLine()) {
            if (!p->readLine().startsWith("armed ")) continue;
            armed_ = true;
            if (onArmed) onArmed(epochSecond);
        }
    });
    QObject::connect(p, &QProcess::errorOccurred, p, [this](QProcess::ProcessError e) {
        // A helper that never started gives no finished signal, so it is reported here; a crash
        // arrives through finished().
        if (e != QProcess::FailedToStart) return;
        if (onFailed) onFailed(QStringLiteral("не запускается %1").arg(path_));
    });
    QObject::connect(p, &QProcess::finished, p, [this](int code, QProcess::ExitStatus status) {
        finished(code, status == QProcess::CrashExit);
    });
    p->start(path_, {QString::number(epochSecond)});
}

void HelperWake::finished(int exitCode, bool crashed) {
    const QByteArray said = process_ ? process_->readAllStandardError().trimmed() : QByteArray();
    if (!said.isEmpty()) std::fprintf(stderr, "%s\n", said.constData());
    if (crashed || exitCode == 0 || exitCode == BadTime) return;  // came, ended, or refused
    if (!onFailed) return;
    if (exitCode == NotAllowed) {
        onFailed(QStringLiteral("у %1 нет права будить компьютер (нужно: sudo setcap "
                                "cap_wake_alarm+ep %1)")
                     .arg(path_));
    } else if (exitCode == NoWakeAlarm) {
        onFailed(
            QStringLiteral("ядро не даёт будильника, будящего компьютер (нет часов "
                           "реального времени с будильником)"));
    } else {
        onFailed(QStringLiteral("%1 завершилась с кодом %2").arg(path_).arg(exitCode));
    }
}

bool HelperWake::settle(int timeoutMs) {
    QElapsedTimer t;
    t.start();
    // waitForReadyRead() runs the handler set in arm(), which sets armed_. The wait is at least 1
    // ms, since a negative time would mean waiting without limit.
    while (process_ && !armed_ && process_->state() != QProcess::NotRunning &&
           t.elapsed() < timeoutMs) {
        process_->waitForReadyRead(int(std::max<qint64>(1, timeoutMs - t.elapsed())));
    }
    return armed_;
}

qint64 HelperWake::processId() const {
    return process_ ? process_->processId() : 0;
}

void HelperWake::clear() {
    stop();
    at_ = 0;
}

void HelperWake::stop() {
    if (!process_) return;
    QProcess* p = process_.get();
    // Disconnected first, so that ending the helper on purpose calls neither onArmed nor onFailed.
    QObject::disconnect(p, nullptr, nullptr, nullptr);
    if (p->state() != QProcess::NotRunning) {
        // The end of its input is its signal to let go; it answers at once.
        p->closeWriteChannel();
        // Up to a second to end by itself, then it is killed and waited for, so that no process is
        // left when the QProcess is destroyed.
        if (!p->waitForFinished(1000)) {
            p->kill();
            p->waitForFinished(1000);
        }
    }
    process_.reset();
    armed_ = false;
}

}  // namespace zorelik
