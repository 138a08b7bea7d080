// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "rules/RuleList.h"
#include "rules/RuleStore.h"
#include "rules/Settings.h"
#include "rules/UserOptions.h"

#include <QDate>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QCheckBox;
class QLabel;
class QToolButton;

namespace Ui {
class RuleEditor;
}

namespace zorelik {

class MaskedField;
class SignalPort;
class TForm2;

// The rule area of the main window: the rule list with its buttons, GroupBox1 with the fields
// of the selected rule, "Настройка" and "Отключить звонок". It fills the top of the main
// window's client area, FixedSize pixels.
//
// Every change of a field stores the selected rule from all fields and saves the settings
// (EventNameChange -> BitBtn3Click -> StoreRule + SaveSettings); the fields are only ever
// stored into the rule they were loaded from. The list is the one the settings' load fills and
// the scheduler follows (RuleList); the signal box (CheckBox8) is kept in the options'
// ringOnEvent.
class RuleEditor : public QWidget, public RuleList {
    Q_OBJECT
  public:
    static constexpr int FixedWidth = 629;
    static constexpr int FixedHeight = 262;

    RuleEditor(RuleStore& store, Settings& settings, UserOptions& options,
               QWidget* parent = nullptr);
    ~RuleEditor() override;

    // Wiring, set before the load.
    void setSignal(SignalPort* signal);      // the "Тест" button plays through it
    void setTvWindow(TForm2* tv);            // "Настройка" shows it
    std::function<void()> onOffButton;       // "Отключить звонок"
    std::function<void(int)> onRuleDeleted;  // after the store lost rule s

    void setDates(const QDate& day);  // both date fields (start-up sets them to today)

    // RuleList: for the settings' load and the scheduler.
    void setRingOnEvent(bool on) override;  // CheckBox8
    void addRuleRow(const QString& text, bool checked) override;
    void selectRuleRow(int row) override;  // raises no click handling
    int selectedRow() const override;
    void ShowRule(int index) override;  // throws AppError
    void showRuleState(const QString& caption) override { setGroupCaption(caption); }

    bool ringOnEvent() const;  // CheckBox8
    void BitBtn3Click();       // store the selected rule, then save; throws AppError
    // Takes the acceptable times and dates still being typed (before the program ends).
    void commitEntries();

    void setGroupCaption(const QString& caption);  // GroupBox1

    // The handlers, as the controls call them (each throws AppError; the controls' own
    // connections report it).
    void EventNameChange();
    void RadioGroup1Click();
    void StoreRule(int index);
    void CheckListBox1Click();
    void CheckListBox1ClickCheck(int row);
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn5Click();
    void WaveTestClick();
    // A file picked with the browse button beside the name: refused (a beep, false, and in
    // why the reason for the user) when the rule text could not hold it.
    bool chooseWaveFile(const QString& path, QString* why = nullptr);

    int ruleRowCount() const;
    QString ruleRowText(int row) const;
    bool ruleRowChecked(int row) const;

  protected:
    bool event(QEvent* e) override;

  private:
    // The widgets are made when first needed (shown, readied for a firing, edited, a rule
    // shown while the program runs): a program that sits in the tray never loads the fonts.
    void ensureBuilt();
    void takeWhatCameBefore(const QString& caption);
    void connectFields();
    void placeDateFields();
    void applyPeriodEnabling();
    std::array<QCheckBox*, 7> dayBoxes() const;       // Monday to Sunday
    std::array<MaskedField*, 4> entryFields() const;  // the time and date fields
    void nameControls();
    void updateDateOrderNote();
    void updateWindowName();
    bool eventFilter(QObject* watched, QEvent* e) override;
    void updateAddButton();
    void setRowText(int row, const QString& text);
    void setRowChecked(int row, bool checked);
    // why: the reason the selected rule's text cannot be shown, or empty when it is shown.
    void markUnshowable(const QString& why);

    RuleStore& store_;
    Settings& settings_;
    UserOptions& options_;
    std::unique_ptr<Ui::RuleEditor> ui_;
    SignalPort* signal_ = nullptr;
    TForm2* tv_ = nullptr;
    QToolButton* browse_ = nullptr;
    QLabel* dateOrderNote_ = nullptr;  // beside the dates: a range that can never fire
    int programSet_ = 0;               // > 0 while the program changes the list: no click handling
    int showing_ = 0;                  // > 0 inside ShowRule: its last step stores and saves once
    int shownIndex_ = -1;              // the rule the fields were loaded from
    QString statusCaption_;            // the tick's caption for GroupBox1
    QString unshowable_;               // why the selected rule is not in the fields, or empty
    int replaying_ = 0;                // > 0 while the widgets take what came before them
    // What the list was given before its widgets existed.
    struct Unbuilt {
        QDate day;
        std::vector<std::pair<QString, bool>> rows;
        int selected = -1;
        int shown = -1;  // the rule the load showed, read and found good
    };
    Unbuilt unbuilt_;
};

}  // namespace zorelik
