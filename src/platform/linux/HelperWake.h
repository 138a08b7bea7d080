// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/WakeAlarm.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QProcess;

namespace zorelik {

// The wake through the helper program zorelik-wake, which holds the capability cap_wake_alarm:
// one helper process waits for the moment asked for, and is replaced when the moment changes.
// Its standard input is a pipe from this program, so that it never outlives it.
class HelperWake : public WakeAlarm {
  public:
    explicit HelperWake(QString helperPath);
    ~HelperWake() override;
    HelperWake(const HelperWake&) = delete;
    HelperWake& operator=(const HelperWake&) = delete;

    // The helper beside the program (a build), else in the program's private folder
    // (../lib/zorelik, installed); empty when there is none.
    static QString Find(const QString& programDir);

    void arm(qint64 epochSecond) override;
    void clear() override;
    // Waits up to timeoutMs for a helper just started to say it has armed its moment (before
    // a sleep, which must not come first); true once it has.
    bool settle(int timeoutMs);

    const QString& path() const { return path_; }
    // The helper's process id while one runs, else 0.
    qint64 processId() const;
    // The helper said it armed that moment.
    std::function<void(qint64 epochSecond)> onArmed;
    // The helper cannot wake the computer (no capability, no wake alarm in the kernel, it
    // does not start): why, in the user's words. Refused moments (past ones) only go to stderr.
    std::function<void(const QString& why)> onFailed;

  private:
    void stop();
    void finished(int exitCode, bool crashed);

    QString path_;
    std::unique_ptr<QProcess> process_;
    qint64 at_ = 0;
    bool armed_ = false;
};

}  // namespace zorelik
