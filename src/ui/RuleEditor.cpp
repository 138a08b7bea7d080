#include "ui/RuleEditor.h"

// Stand-in until the editor's controls are built: it keeps the window's frame buildable.
namespace zorelik {

RuleEditor::RuleEditor(RuleStore& store, Settings& settings, QWidget* parent)
    : QWidget(parent), store_(store), settings_(settings) {
    setFixedSize(FixedWidth, FixedHeight);
}
RuleEditor::~RuleEditor() = default;
void RuleEditor::setSignal(SignalPort*) {}
void RuleEditor::setTvWindow(TForm2*) {}
void RuleEditor::setDates(const QDate&) {}
bool RuleEditor::ringOnEvent() const {
    return true;
}
void RuleEditor::setRingOnEvent(bool) {}
void RuleEditor::addRuleRow(const QString&, bool) {}
void RuleEditor::selectRuleRow(int) {}
void RuleEditor::ShowRule(int) {}
void RuleEditor::BitBtn3Click() {
    settings_.SaveSettings();
}
int RuleEditor::selectedRow() const {
    return -1;
}
void RuleEditor::setGroupCaption(const QString&) {}

}  // namespace zorelik
