#pragma once

#include "rules/RuleStore.h"
#include "rules/Settings.h"

#include <QDate>
#include <QWidget>
#include <functional>

namespace zorelik {

class SignalPort;
class TForm2;

// The rule area of the main window: the rule list with its buttons, GroupBox1 with the fields
// of the selected rule, "Настройка" and "Отключить звонок". It fills the top of the main
// window's client area, FixedSize pixels.
class RuleEditor : public QWidget {
    Q_OBJECT
  public:
    static constexpr int FixedWidth = 629;
    static constexpr int FixedHeight = 262;

    RuleEditor(RuleStore& store, Settings& settings, QWidget* parent = nullptr);
    ~RuleEditor() override;

    // Wiring, set before the load.
    void setSignal(SignalPort* signal);      // the "Тест" button plays through it
    void setTvWindow(TForm2* tv);            // "Настройка" shows it
    std::function<void()> onOffButton;       // "Отключить звонок"
    std::function<void(int)> onRuleDeleted;  // after the store lost rule s

    void setDates(const QDate& day);  // both date fields (start-up sets them to today)

    // For the settings load and save.
    bool ringOnEvent() const;  // CheckBox8
    void setRingOnEvent(bool on);
    void addRuleRow(const QString& text, bool checked);
    void selectRuleRow(int row);  // raises no click handling
    void ShowRule(int index);     // throws AppError
    void BitBtn3Click();          // store the selected rule, then save; throws AppError

    // For the scheduler.
    int selectedRow() const;
    void setGroupCaption(const QString& caption);

  private:
    RuleStore& store_;
    Settings& settings_;
};

}  // namespace zorelik
