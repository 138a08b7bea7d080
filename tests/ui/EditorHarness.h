// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/linux/LinuxSettingsLocation.h"
#include "rules/Profile.h"
#include "rules/RuleStore.h"
#include "rules/Settings.h"
#include "rules/UserOptions.h"
#include "ui/ErrorReport.h"
#include "ui/RuleAreaStart.h"
#include "ui/RuleEditor.h"
#include "ui/TForm2.h"

#include <QDate>
#include <QFile>
#include <QStringEncoder>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace zorelik::test {

// The rule area as the program composes it: the real editor and TV window, the settings file
// in a temporary folder, started by the program's own start-up steps (LoadRuleArea).
class EditorHarness {
  public:
    explicit EditorHarness(const QByteArray& iniBytes = {}, bool start = true)
        : settings(store, options, dir.filePath(QStringLiteral("zorelik")), location),
          editor(store, settings, options) {
        SetErrorReportSink([this](const QString& m) { reports << m; });
        if (!iniBytes.isEmpty()) writeIni(iniBytes);
        if (start) startUp();
    }
    ~EditorHarness() { SetErrorReportSink({}); }

    // Start-up as the main window runs it, then the gate that lets saves write.
    void startUp() {
        LoadRuleArea(
            editor, settings, options, today, [this] { tickStarted = true; }, tv);
        settings.AppRunning = true;
        // The widgets, made as for the first showing.
        editor.ensurePolished();
        tv->ensurePolished();
    }

    QString iniPath() const { return settings.IniFileName(); }
    void writeIni(const QByteArray& bytes) {
        QFile f(iniPath());
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
    bool iniExists() const { return QFile::exists(iniPath()); }
    void removeIni() { QFile::remove(iniPath()); }
    QString fileValue(const QString& section, const QString& key) const {
        return ProfileFile::load(iniPath()).read(section, key, QStringLiteral("<missing>"));
    }
    QString fileRule(int number) const {
        return fileValue(QStringLiteral("Scheduler"), QStringLiteral("Right%1").arg(number));
    }

    QTemporaryDir dir;
    QDate today = QDate::currentDate();
    RuleStore store;
    UserOptions options;
    LinuxSettingsLocation location;
    Settings settings;
    RuleEditor editor;
    std::unique_ptr<TForm2> tv;
    bool tickStarted = false;  // the load's end: the scheduler ready, the tick started
    QStringList reports;
};

// A settings file as the program writes it: windows-1251, CRLF.
inline QByteArray IniWithRules(const QStringList& rules) {
    QString text = QStringLiteral(
                       "[Main]\r\nRingOnEvent=1\r\nScreenSaverOff=0\r\n[TVConfig]\r\nTVPath="
                       "\r\nTVTitle=XYZ\r\n"
                       "[Scheduler]\r\nRightsAmount=%1\r\n")
                       .arg(rules.size());
    for (int i = 0; i < rules.size(); ++i)
        text += QStringLiteral("Right%1=%2\r\n").arg(i + 1).arg(rules[i]);
    QStringEncoder enc("windows-1251");
    return enc.encode(text);
}

}  // namespace zorelik::test
