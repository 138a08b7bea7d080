// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/SystemWake.h"

#include <QDateTime>
#include <cstdio>

namespace zorelik {

// Arranges for the computer to wake at a given second, by way of PowerDevil if it is present and
// otherwise through a helper program found from the program's folder. Both report back through
// callbacks that end in armed() or cannot(), and these word a status that setStatus() passes on
// when it changes. A refusal by PowerDevil is lasting: it is dropped and the helper, if there is
// one, takes over. The callbacks hold this, so the object must stay at its address.
SystemWake::SystemWake(const QString& programDir, QDBusConnection session) {
    if (PowerDevilWake::Present(session)) {
        powerDevil_ = std::make_unique<PowerDevilWake>(session);
        powerDevil_->onArmed = [this](qint64 at) { armed(at, "PowerDevil"); };
    }
    if (const QString path = HelperWake::Find(programDir); !path.isEmpty()) {
        helper_ = std::make_unique<HelperWake>(path);
        helper_->onArmed = [this](qint64 at) { armed(at, "zorelik-wake"); };
        helper_->onFailed = [this](const QString& why) { cannot(why); };
    }
    if (powerDevil_) {
        // A power manager that refuses leaves the helper to try.
        powerDevil_->onFailed = [this](const QString& why) {
            std::fprintf(stderr, "zorelik: PowerDevil: %s\n", qPrintable(why));
            // Resetting powerDevil_ here would destroy the object, and this very callback, while
            // they are still running; arm() does it afterwards.
            powerDevilFailed_ = true;  // let go of it once its call has returned
            // With a helper at hand nothing is reported yet, since its own attempt decides the
            // status.
            if (!helper_) cannot(QStringLiteral("PowerDevil не принял время (%1)").arg(why));
        };
    }
    if (!powerDevil_ && !helper_) {
        cannot(
            QStringLiteral("нет ни PowerDevil (KDE Plasma), ни программы zorelik-wake "
                           "рядом с программой"));
    }
}

SystemWake::~SystemWake() = default;

void SystemWake::arm(qint64 epochSecond) {
    // If the refusal comes during this call, the same arm() goes on to drop PowerDevil and give
    // the same second to the helper, so the caller need not retry.
    if (powerDevil_) powerDevil_->arm(epochSecond);
    // Not an else: a power manager that has just refused is given up, and the helper goes on.
    if (powerDevilFailed_) powerDevil_.reset();
    if (!powerDevil_ && helper_) helper_->arm(epochSecond);
}

void SystemWake::settle(int timeoutMs) {
    // The power manager's call has had its answer already.
    if (!powerDevil_ && helper_) helper_->settle(timeoutMs);
}

void SystemWake::clear() {
    if (powerDevil_) powerDevil_->clear();
    if (helper_) helper_->clear();
    // With neither way to wake left, the status keeps the reason why waking is impossible.
    if (powerDevil_ || helper_) {
        setStatus(
            QStringLiteral("Будить компьютер не нужно: ни одно правило не сработает в "
                           "ближайший год"));
    }
}

void SystemWake::armed(qint64 epochSecond, const char* how) {
    const QDateTime at = QDateTime::fromSecsSinceEpoch(epochSecond);
    setStatus(QStringLiteral("Компьютер проснётся к правилу %1 (%2)")
                  .arg(at.toString(QStringLiteral("dd.MM.yyyy в HH:mm")), QLatin1String(how)));
}

void SystemWake::cannot(const QString& why) {
    const QString text = QStringLiteral("Компьютер не будет разбужен к правилам: ") + why;
    // Standard error gets the first failure only, while the status follows each new reason.
    if (!toldStderr_) {
        toldStderr_ = true;
        std::fprintf(stderr, "zorelik: %s\n", qPrintable(text));
    }
    setStatus(text);
}

void SystemWake::setStatus(const QString& text) {
    // Arming again within the same minute by the same means gives the same text, as armed() shows
    // no seconds, so onStatus is not called again.
    if (text == status_) return;
    status_ = text;
    if (onStatus) onStatus(status_);
}

}  // namespace zorelik
