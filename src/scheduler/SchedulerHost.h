#pragma once

#include <QString>

namespace zorelik {

// What the scheduler needs of the rule editor and the windows. The main window implements it.
class SchedulerHost {
  public:
    virtual ~SchedulerHost() = default;
    virtual int selectedRow() const = 0;  // CheckListBox1's ItemIndex, -1 for none
    // Selects row i (raising no click handling) and shows rule i: ShowRule(i).
    virtual void selectAndShowRule(int i) = 0;
    virtual void setGroupCaption(const QString& caption) = 0;  // GroupBox1
    virtual bool screenSaverOff() const = 0;                   // CheckBox9
    virtual QString tvPath() const = 0;                        // TForm2's Edit1
    virtual QString tvTitle() const = 0;                       // TForm2's Edit2
};

}  // namespace zorelik
