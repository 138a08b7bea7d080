// SPDX-License-Identifier: GPL-3.0-or-later
#include "rules/Settings.h"

#include "rules/AppError.h"
#include "rules/Conversions.h"
#include "rules/Profile.h"
#include "rules/RuleFields.h"
#include "rules/RuleText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include <sys/stat.h>

#include <exception>

namespace zorelik {
namespace {

const QString Main = QStringLiteral("Main");
const QString TVConfig = QStringLiteral("TVConfig");
const QString Scheduler = QStringLiteral("Scheduler");

QString ruleKey(int number) {
    return QStringLiteral("Right") + QString::number(number);
}

// Rules the load cannot hold (an unreadable count loads none, and the next save writes a count
// of 0 over them; a count above the store loses the rest to the next save): a copy of the file
// beside it keeps them for the user. Returns the copy's path, or empty when none was made.
QString keepCopyOf(const QString& ini) {
    if (!QFileInfo(ini).isFile()) return {};
    QString copy = ini + QStringLiteral(".bak");
    for (int n = 2; QFileInfo::exists(copy); ++n)
        copy = ini + QStringLiteral(".bak") + QString::number(n);
    if (!QFile::copy(ini, copy)) return {};
    qWarning("zorelik: not every rule in %s can be loaded; all of them are kept in %s",
             qPrintable(ini), qPrintable(copy));
    return copy;
}

}  // namespace

Settings::Settings(RuleStore& store, SettingsHost& host, QString exePath,
                   const SettingsLocation& location)
    : store_(store), host_(&host), exePath_(std::move(exePath)), location_(location) {}

Settings::Settings(RuleStore& store, QString exePath, const SettingsLocation& location)
    : store_(store), exePath_(std::move(exePath)), location_(location) {}

void Settings::setHost(SettingsHost& host) {
    host_ = &host;
}

QString Settings::IniFileName() const {
    // Once for the run: a folder that turns read-only later makes a save fail with its
    // message, and never moves the rules to another file unseen.
    if (file_.isEmpty()) {
        file_ = location_.settingsFileFor(exePath_);
        readFrom_ = location_.readFileFor(exePath_);
    }
    return file_;
}

void Settings::LoadSettings() {
    IniFileName();
    const QString ini = readFrom_;
    bool read = false;
    const ProfileFile file = ProfileFile::load(ini, &read);
    // A file that is there but cannot be read (no permission, a folder in its place) holds the
    // user's rules: this run starts without them and never writes over it.
    struct stat st {};
    unreadable_ = !read && ::lstat(QFile::encodeName(ini).constData(), &st) == 0;

    host_->setRingOnEvent(file.read(Main, u"RingOnEvent", QStringLiteral("1")) == u"1");
    host_->setScreenSaverOff(file.read(Main, u"ScreenSaverOff", QStringLiteral("0")) == u"1");
    TVPath = file.read(TVConfig, u"TVPath", QString());
    TVTitle = file.read(TVConfig, u"TVTitle", QStringLiteral("XYZ"));

    // An error is reported after the tick has started: neither an unreadable count nor one rule
    // the editor cannot show may keep the rules the user has, or adds now, from firing.
    std::exception_ptr failed;
    int count = 0;
    LoadNotice.clear();
    try {
        count = StrToInt(file.read(Scheduler, u"RightsAmount", QStringLiteral("0")));
    } catch (const AppError& e) {
        const QString copy = keepCopyOf(ini);
        if (copy.isEmpty()) {
            // With no copy kept, a save of this run would be the end of the uncounted rules.
            unreadable_ = true;
            failed = std::current_exception();
        } else {
            // The exact message first; then where the rules went, since none are loaded.
            failed = std::make_exception_ptr(
                AppError(e.message() +
                         QStringLiteral(".\n\nПравила из файла настроек сохранены в копии: «%1».")
                             .arg(copy)));
        }
    }
    // The store has 21 slots: keys beyond them stay in the file, unread. A negative count is 0.
    store_.RuleCount = qBound(0, count, MaxRules);
    if (count > MaxRules) {
        const QString copy = keepCopyOf(ini);
        LoadNotice = QStringLiteral(
                         "Правил в файле настроек: %1, а программа держит не больше %2. "
                         "Загружены первые %2.")
                         .arg(count)
                         .arg(MaxRules);
        if (!copy.isEmpty())
            LoadNotice += QStringLiteral("\n\nВсе правила сохранены в копии: «%1».").arg(copy);
    }

    for (int k = 0; k < store_.RuleCount; ++k) {
        QString& rule = store_.Rules[k];
        rule = file.read(Scheduler, ruleKey(k + 1), NewRuleText(k + 1));
        const RuleRow row = ReadRuleRow(rule);
        host_->addRuleRow(row.name, row.enabled);
        store_.RuleActive[k] = false;
    }
    // The evaluation reports a bad rule in its turn, as any other.
    if (unreadable_ && !failed)
        failed =
            std::make_exception_ptr(AppError(QStringLiteral("Невозможно прочитать %1").arg(ini)));
    if (store_.RuleCount > 0) {
        host_->selectRuleRow(0);
        try {
            host_->showRule(0);
        } catch (const AppError&) {
            failed = std::current_exception();
        }
    }
    SchedulerReady = true;
    host_->startTick();
    if (failed) std::rethrow_exception(failed);
}

void Settings::SaveSettings() {
    if (!AppRunning) return;
    if (holding_) {
        owed_ = true;
        return;
    }
    owed_ = false;  // this save writes everything, failed or not: nothing is owed after it
    const QString ini = IniFileName();
    auto cannotWrite = [&] {
        return AppError(QStringLiteral("Невозможно записать на %1").arg(ini));
    };

    // Not read at start: written only once a later start has read it.
    if (unreadable_) throw cannotWrite();

    QDir().mkpath(QFileInfo(ini).absolutePath());
    bool read = false;
    ProfileFile file = ProfileFile::load(ini, &read);
    // Never replace a file that is there but could not be read: it would lose what it holds.
    if (!read && QFileInfo::exists(ini)) throw cannotWrite();
    // The first save after a start that read an older copy elsewhere carries its other lines.
    if (!read && readFrom_ != ini) file = ProfileFile::load(readFrom_);

    file.write(Main, u"RingOnEvent",
               host_->ringOnEvent() ? QStringLiteral("1") : QStringLiteral("0"));
    file.write(Main, u"ScreenSaverOff",
               host_->screenSaverOff() ? QStringLiteral("1") : QStringLiteral("0"));
    if (host_->tvWindowExists()) {
        file.write(TVConfig, u"TVPath", host_->tvPath());
        file.write(TVConfig, u"TVTitle", host_->tvTitle());
    }
    file.write(Scheduler, u"RightsAmount", QString::number(store_.RuleCount));
    for (int i = 1; i <= store_.RuleCount; ++i)
        file.write(Scheduler, ruleKey(i), store_.Rules[i - 1]);

    // A save that would write the same bytes leaves the file alone: showing a rule rewrites
    // it unchanged, and a firing must not wait for the disk. Otherwise one atomic replacement,
    // so that a failed save leaves the old file whole.
    if (read && file.unchanged()) return;
    if (!file.save(ini)) throw cannotWrite();
}

void Settings::SaveHeld() {
    if (owed_ && !holding_) SaveSettings();
}

}  // namespace zorelik
