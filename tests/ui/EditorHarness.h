// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/linux/LinuxSettingsLocation.h"
#include "rules/Profile.h"
#include "rules/RuleStore.h"
#include "rules/Settings.h"
#include "rules/SettingsHost.h"
#include "ui/ErrorReport.h"
#include "ui/RuleEditor.h"
#include "ui/TForm2.h"

#include <QDate>
#include <QFile>
#include <QStringEncoder>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace zorelik::test {

// The main window's part of the settings, composed from the real editor and TV window the way
// the program composes them, with the settings file in a temporary folder.
class EditorHarness : public SettingsHost {
  public:
    explicit EditorHarness(const QByteArray& iniBytes = {}, bool start = true)
        : settings(store, *this, dir.filePath(QStringLiteral("zorelik")), location),
          editor(store, settings) {
        SetErrorReportSink([this](const QString& m) { reports << m; });
        if (!iniBytes.isEmpty()) writeIni(iniBytes);
        if (start) startUp();
    }
    ~EditorHarness() override { SetErrorReportSink({}); }

    // Start-up as the main window runs it: dates to today, the load, the TV window, then the
    // gate that lets saves write.
    void startUp() {
        editor.setDates(today);
        settings.LoadSettings();
        tv = std::make_unique<TForm2>(settings.TVPath, settings.TVTitle,
                                      [this] { editor.BitBtn3Click(); });
        editor.setTvWindow(tv.get());
        settings.AppRunning = true;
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

    bool ringOnEvent() const override { return editor.ringOnEvent(); }
    void setRingOnEvent(bool on) override { editor.setRingOnEvent(on); }
    bool screenSaverOff() const override { return screenSaver; }
    void setScreenSaverOff(bool on) override { screenSaver = on; }
    bool tvWindowExists() const override { return tv != nullptr; }
    QString tvPath() const override { return tv->tvPath(); }
    QString tvTitle() const override { return tv->tvTitle(); }
    void addRuleRow(const QString& text, bool checked) override {
        editor.addRuleRow(text, checked);
    }
    void selectRuleRow(int row) override { editor.selectRuleRow(row); }
    void showRule(int index) override { editor.ShowRule(index); }
    void startTick() override { tickStarted = true; }

    QTemporaryDir dir;
    QDate today = QDate::currentDate();
    RuleStore store;
    LinuxSettingsLocation location;
    Settings settings;
    RuleEditor editor;
    std::unique_ptr<TForm2> tv;
    bool screenSaver = false;
    bool tickStarted = false;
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
