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
#include <limits>

namespace zorelik {
namespace {

const QString Main = QStringLiteral("Main");
const QString TVConfig = QStringLiteral("TVConfig");
const QString Scheduler = QStringLiteral("Scheduler");

QString ruleKey(int number) {
    return QStringLiteral("Right") + QString::number(number);
}

bool sectionIs(const QString& section, const QString& name) {
    return section.trimmed().compare(name, Qt::CaseInsensitive) == 0;
}

// Rules the load cannot hold (an unreadable count loads none, and the next save writes a count
// of 0 over them; a count above the store loses the rest to the next save): a copy of the file
// beside it keeps them for the user. Returns the copy's path, or empty when none was made.
QString copyNameFor(const QString& ini) {
    QString copy = ini + QStringLiteral(".bak");
    for (int n = 2; QFileInfo::exists(copy) || QFileInfo(copy).isSymLink(); ++n)
        copy = ini + QStringLiteral(".bak") + QString::number(n);
    return copy;
}

QString keepCopyOf(const QString& ini, const char* why = "not every rule can be loaded") {
    if (!QFileInfo(ini).isFile()) return {};
    const QString copy = copyNameFor(ini);
    if (!QFile::copy(ini, copy)) return {};
    qWarning("zorelik: %s: %s is kept as it was in %s", why, qPrintable(ini), qPrintable(copy));
    return copy;
}

bool isThere(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

QString othersCanChangeText(const QString& file) {
    return QStringLiteral(
               "Файл настроек %1 не прочитан: его или папку, в которой он лежит, может изменить "
               "другой пользователь")
        .arg(file);
}

// A count of rules too large for any integer is still a count: the store takes the first 21.
bool isHugeCount(const QString& text) {
    const QString t = text.trimmed();
    qsizetype i = t.startsWith(u'+') ? 1 : 0;
    if (i == t.size()) return false;
    for (; i < t.size(); ++i)
        if (t[i] < u'0' || t[i] > u'9') return false;
    return true;
}

// What a save of the rules just read would change in the file, told by rule where the line
// is a rule; empty when nothing.
QStringList savingLosses(const ProfileFile& file, const RuleStore& store) {
    QStringList lines;
    auto name = [&](const QString& section, const QString& key) {
        if (sectionIs(section, Scheduler))
            for (int k = 0; k < store.RuleCount; ++k)
                if (key.compare(ruleKey(k + 1), Qt::CaseInsensitive) == 0)
                    return QStringLiteral("правило «%1» (%2)")
                        .arg(ReadRuleRow(store.Rules[k]).name, key);
        return QStringLiteral("строка «%1» раздела [%2]").arg(key.left(40), section);
    };
    for (int k = 0; k < store.RuleCount; ++k)
        if (file.readCuts(Scheduler, ruleKey(k + 1)))
            lines << name(Scheduler, ruleKey(k + 1)) +
                         QStringLiteral(": строка длиннее 1023 знаков будет обрезана");
    for (const QString& key : {QStringLiteral("TVPath"), QStringLiteral("TVTitle")})
        if (file.readCuts(TVConfig, key))
            lines << name(TVConfig, key) +
                         QStringLiteral(": строка длиннее 1023 знаков будет обрезана");
    for (const ProfileFile::Unsavable& u : file.unsavable())
        lines << name(u.section, u.key) +
                     QStringLiteral(": знаков «%1» нет в кодировке windows-1251, они пропадут")
                         .arg(u.chars);
    return lines;
}

}  // namespace

Settings::Settings(RuleStore& store, UserOptions& options, QString exePath,
                   const SettingsLocation& location)
    : store_(store), options_(options), exePath_(std::move(exePath)), location_(location) {}

QString Settings::IniFileName() const {
    // Once for the run: a folder that turns read-only later makes a save fail with its
    // message, and never moves the rules to another file unseen.
    if (file_.isEmpty()) {
        file_ = location_.settingsFileFor(exePath_);
        readFrom_ = location_.readFileFor(exePath_);
        refused_ = location_.refusedFileFor(exePath_);
    }
    return file_;
}

void Settings::LoadSettings(RuleList& list, const std::function<void()>& started) {
    IniFileName();
    const QString ini = readFrom_;
    // A file someone else can change is not the user's: its rules (and the programs they
    // start) are not taken, and it is never written.
    const bool foreign = isThere(ini) && OthersCanChange(ini);
    bool read = false;
    const ProfileFile file = foreign ? ProfileFile() : ProfileFile::load(ini, &read);
    // A file that is there but cannot be read (no permission, a folder in its place) holds the
    // user's rules: this run starts without them and never writes over it.
    unreadable_ = !read && isThere(ini);

    options_.ringOnEvent = file.read(Main, u"RingOnEvent", QStringLiteral("1")) == u"1";
    list.setRingOnEvent(options_.ringOnEvent);
    options_.screenSaverOff = file.read(Main, u"ScreenSaverOff", QStringLiteral("0")) == u"1";
    options_.tvPath = file.read(TVConfig, u"TVPath", QString());
    options_.tvTitle = file.read(TVConfig, u"TVTitle", QStringLiteral("XYZ"));

    // An error is reported after the tick has started: neither an unreadable count nor one rule
    // the editor cannot show may keep the rules the user has, or adds now, from firing.
    std::exception_ptr failed;
    int count = 0;
    LoadNotice.clear();
    keepBeforeSave_ = false;
    if (!refused_.isEmpty()) {
        LoadNotice =
            othersCanChangeText(refused_) + QStringLiteral(". Настройки хранятся в %1.").arg(file_);
        qWarning(
            "zorelik: %s is not read: another user could have put it there or can change "
            "it; the settings are kept in %s",
            qPrintable(refused_), qPrintable(file_));
    }
    const QString countText = file.read(Scheduler, u"RightsAmount", QStringLiteral("0"));
    try {
        try {
            count = StrToInt(countText);
        } catch (const AppError&) {
            if (!isHugeCount(countText)) throw;
            count = std::numeric_limits<int>::max();
        }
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
    auto notice = [this](const QString& text) {
        if (!LoadNotice.isEmpty()) LoadNotice += QStringLiteral("\n\n");
        LoadNotice += text;
    };
    QString keptCopy;  // a copy of the file made by this load
    if (count > MaxRules) {
        const QString copy = keepCopyOf(ini);
        keptCopy = copy;
        notice(QStringLiteral("Правил в файле настроек: %1, а программа держит не больше %2. "
                              "Загружены первые %2.")
                   .arg(count == std::numeric_limits<int>::max() ? countText.trimmed()
                                                                 : QString::number(count))
                   .arg(MaxRules));
        if (!copy.isEmpty())
            LoadNotice += QStringLiteral("\n\nВсе правила сохранены в копии: «%1».").arg(copy);
    }

    for (int k = 0; k < store_.RuleCount; ++k) {
        QString& rule = store_.Rules[k];
        rule = file.read(Scheduler, ruleKey(k + 1), NewRuleText(k + 1));
        const RuleRow row = ReadRuleRow(rule);
        list.addRuleRow(row.name, row.enabled);
        store_.RuleActive[k] = false;
    }
    // A save keeps what the rules say, not always every byte of the file: told before it
    // happens, and the file as it was is kept beside it by the first save that writes.
    if (const QStringList losses = savingLosses(file, store_); !losses.isEmpty()) {
        // A copy this load made already keeps the file as it was.
        keepBeforeSave_ = readFrom_ == file_ && keptCopy.isEmpty();
        QString text = QStringLiteral("Сохранение изменит файл настроек %1:").arg(ini);
        for (const QString& l : losses) text += QStringLiteral("\n— ") + l + u';';
        text.chop(1);
        text += u'.';
        if (!keptCopy.isEmpty())
            text += QStringLiteral("\n\nПрежний файл сохранён в копии «%1».").arg(keptCopy);
        else if (keepBeforeSave_)
            text += QStringLiteral(
                        "\n\nПрежний файл будет сохранён в копии «%1» перед первым "
                        "сохранением.")
                        .arg(copyNameFor(ini));
        notice(text);
        qWarning("zorelik: a save would change %s: %s", qPrintable(ini),
                 qPrintable(losses.join(QStringLiteral("; "))));
    }
    // The evaluation reports a bad rule in its turn, as any other.
    if (foreign) {
        unreadable_ = true;
        qWarning("zorelik: %s is not read: another user could have put it there or can change it",
                 qPrintable(ini));
        if (!failed) failed = std::make_exception_ptr(AppError(othersCanChangeText(ini)));
    } else if (unreadable_ && !failed) {
        failed =
            std::make_exception_ptr(AppError(QStringLiteral("Невозможно прочитать %1").arg(ini)));
    }
    if (store_.RuleCount > 0) {
        list.selectRuleRow(0);
        try {
            list.ShowRule(0);
        } catch (const AppError&) {
            failed = std::current_exception();
        }
    }
    if (started) started();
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
    // The user's own link (into a folder of dotfiles, say) is written through to its file;
    // another user's link, or a file someone else can change, is never written.
    const QString target = OwnLinkTarget(ini);
    if (target.isEmpty() || OthersCanChange(ini)) throw cannotWrite();
    bool read = false;
    ProfileFile file = ProfileFile::load(target, &read);
    // Never replace a file that is there but could not be read: it would lose what it holds.
    if (!read && isThere(target)) throw cannotWrite();
    // The first save after a start that read an older copy elsewhere carries its other lines.
    if (!read && readFrom_ != ini) file = ProfileFile::load(readFrom_);

    file.write(Main, u"RingOnEvent",
               options_.ringOnEvent ? QStringLiteral("1") : QStringLiteral("0"));
    file.write(Main, u"ScreenSaverOff",
               options_.screenSaverOff ? QStringLiteral("1") : QStringLiteral("0"));
    file.write(TVConfig, u"TVPath", options_.tvPath);
    file.write(TVConfig, u"TVTitle", options_.tvTitle);
    file.write(Scheduler, u"RightsAmount", QString::number(store_.RuleCount));
    for (int i = 1; i <= store_.RuleCount; ++i)
        file.write(Scheduler, ruleKey(i), store_.Rules[i - 1]);

    // A save that would write the same bytes leaves the file alone: showing a rule rewrites
    // it unchanged, and a firing must not wait for the disk. Otherwise one atomic replacement,
    // so that a failed save leaves the old file whole.
    if (read && file.unchanged()) return;
    if (keepBeforeSave_ && read) {
        // Without the copy this save would lose what the file held.
        if (keepCopyOf(target, "a save changes what the file held").isEmpty()) throw cannotWrite();
        keepBeforeSave_ = false;
    }
    if (!file.save(target)) throw cannotWrite();
}

void Settings::SaveHeld() {
    if (owed_ && !holding_) SaveSettings();
}

}  // namespace zorelik
