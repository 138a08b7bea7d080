// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/RuleEditor.h"

#include "rules/Conversions.h"
#include "rules/RuleFields.h"
#include "rules/RuleText.h"
#include "signal/SignalPort.h"
#include "ui/ErrorReport.h"
#include "ui/MessageBox.h"
#include "ui/TForm2.h"
#include "ui_RuleEditor.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

namespace zorelik {

namespace {

// Counts nesting of a state flag for the length of a scope, also when an error leaves it.
struct Nest {
    explicit Nest(int& n) : n_(n) { ++n_; }
    ~Nest() { --n_; }
    int& n_;
};

// A folder, drawn: the style's picture files would bring in the image plug-ins.
QIcon FolderIcon(const QColor& ink) {
    QPixmap folder(16, 16);
    folder.fill(Qt::transparent);
    QPainter p(&folder);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ink, 1));
    p.setBrush(QColor(0xE8, 0xC0, 0x60));
    p.drawPolygon(
        QPolygonF{{1.5, 3.5}, {6.5, 3.5}, {8, 5.5}, {14.5, 5.5}, {14.5, 13.5}, {1.5, 13.5}});
    return QIcon(folder);
}

const QString kGapPrefix = QStringLiteral("Ежедневно в период с");
constexpr int kGapBlanks = 34;

}  // namespace

RuleEditor::RuleEditor(RuleStore& store, Settings& settings, UserOptions& options, QWidget* parent)
    : QWidget(parent), store_(store), settings_(settings), options_(options) {
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);
    setFixedSize(FixedWidth, FixedHeight);
}

bool RuleEditor::event(QEvent* e) {
    // Shown, drawn ahead of a firing or asked for its layout: the fields are needed now.
    // (Every widget asks to be polished from the event loop after it is made: not this one,
    // while it is not needed.)
    if (e->type() == QEvent::PolishRequest && !ui_) return true;
    if (e->type() == QEvent::Polish) ensureBuilt();
    return QWidget::event(e);
}

void RuleEditor::ensureBuilt() {
    if (ui_) return;
    ui_ = std::make_unique<Ui::RuleEditor>();
    ui_->setupUi(this);
    // Compact rows: every field of the rule has to fit the window's working area.
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPushButton*>(w) ||
            qobject_cast<DateEdit*>(w))
            w->setFixedHeight(21);

    ui_->CheckBox8->setChecked(options_.ringOnEvent);
    ui_->RadioGroup1->setItems({ui_->RadioGroup1Item0, ui_->RadioGroup1Item1});
    ui_->RadioGroup2->setItems({ui_->RadioGroup2Item0, ui_->RadioGroup2Item1});
    ui_->TimesAmount->setRange(1, 1000);
    ui_->TimesAmount->setValue(1);
    ui_->MinutesBetween->setRange(1, 1000);
    ui_->MinutesBetween->setValue(10);
    ui_->SpinEdit1->setRange(0, 59);
    ui_->SpinEdit1->setAllowFraction(true);
    ui_->SpinEdit1->setValue(1);
    // Four digits show whole: the repetition fields hold up to 1000, and the channel field
    // shows what is typed until it is left. The line has no room for arrows beside four
    // digits; the Up and Down keys and the wheel still step the value.
    for (SpinField* spin : {ui_->TimesAmount, ui_->MinutesBetween, ui_->SpinEdit1}) {
        spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
        spin->setFixedWidth(std::max(44, spin->sizeHint().width()));
    }
    // Long rule names: the whole name in a tooltip, and room to scroll to it.
    ui_->CheckListBox1->setTextElideMode(Qt::ElideNone);
    ui_->CheckListBox1->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // A "," would end the field early and shift every later field of the rule text.
    ui_->EventName->setRefusedCharacters(QStringLiteral(","));
    ui_->WaveFile->setRefusedCharacters(QStringLiteral(","));
    // Browsing for the signal's file sits inside the field, so no control of the row moves;
    // it is a button of its own, reached with Tab right after the field.
    auto* browse = new QToolButton(ui_->WaveFile);
    browse_ = browse;
    browse->setObjectName(QStringLiteral("WaveBrowse"));
    browse->setIcon(FolderIcon(palette().color(QPalette::Text)));
    browse->setToolTip(QStringLiteral("Выбрать звуковой файл..."));
    browse->setAccessibleName(QStringLiteral("Выбрать звуковой файл"));
    browse->setAutoRaise(true);
    browse->setFocusPolicy(Qt::TabFocus);
    browse->setCursor(Qt::ArrowCursor);
    ui_->WaveFile->installEventFilter(this);
    setTabOrder(ui_->WaveFile, browse);
    setTabOrder(browse, ui_->WaveTest);
    connect(browse, &QToolButton::clicked, this, [this] {
        const QString dir = QFileInfo(ui_->WaveFile->text()).absolutePath();
        const QString file =
            QFileDialog::getOpenFileName(this, QStringLiteral("Звуковой файл"), dir,
                                         QStringLiteral("Звуки WAV (*.wav *.WAV);;Все файлы (*)"));
        QString why;
        if (!file.isEmpty() && !chooseWaveFile(file, &why)) ShowMessageBox(why, window());
    });
    const QString caption = statusCaption_;
    statusCaption_ = ui_->GroupBox1->title();
    ui_->DateEdit1->raise();
    ui_->RadioGroup1Item1->installEventFilter(this);
    // Beside the dates, in the room the row leaves after the second one.
    dateOrderNote_ = new QLabel(QStringLiteral("не сработает"), ui_->RadioGroup1);
    dateOrderNote_->setObjectName(QStringLiteral("DateOrderNote"));
    QPalette warn = dateOrderNote_->palette();
    warn.setColor(QPalette::WindowText, QColor(0xC0, 0, 0));
    dateOrderNote_->setPalette(warn);
    dateOrderNote_->hide();
    ui_->rangeRow->insertWidget(2, dateOrderNote_);
    nameControls();
    applyPeriodEnabling();
    connectFields();
    takeWhatCameBefore(caption);
}

void RuleEditor::takeWhatCameBefore(const QString& caption) {
    // What the load and the ticks gave the list before it existed, in their order; the fields
    // then store the shown rule as they did at the load, and a save at this moment would
    // write what no one changed.
    const Unbuilt was = std::exchange(unbuilt_, {});
    const Nest replay(replaying_);
    if (was.day.isValid()) setDates(was.day);
    for (const auto& [text, checked] : was.rows) addRuleRow(text, checked);
    if (was.selected >= 0) selectRuleRow(was.selected);
    if (was.shown >= 0) {
        try {
            ShowRule(was.shown);
        } catch (const AppError&) {
            // Told at the load; the fields stay closed and say why.
        }
    } else if (!unshowable_.isEmpty()) {
        markUnshowable(std::exchange(unshowable_, {}));
    }
    if (!caption.isNull()) setGroupCaption(caption);
}

void RuleEditor::nameControls() {
    // What a screen reader says for each control: the caption beside it, without the padding
    // and the colons of the layout. Left unnamed, a field inside a group box is called by the
    // group's caption, and so are all its neighbours.
    const auto name = [](QWidget* w, const QString& text) { w->setAccessibleName(text); };
    ui_->RxLabel1->setBuddy(ui_->CheckListBox1);
    name(ui_->CheckListBox1, QStringLiteral("Список правил"));
    ui_->RxLabel2->setBuddy(ui_->EventName);
    name(ui_->EventName, QStringLiteral("Наименование"));
    ui_->RxLabel4->setBuddy(ui_->MaskEdit1);
    name(ui_->MaskEdit1, QStringLiteral("Время с"));
    ui_->RxLabel5->setBuddy(ui_->MaskEdit2);
    name(ui_->MaskEdit2, QStringLiteral("Время до"));
    name(ui_->RadioGroup1Item1, QStringLiteral("Ежедневно в период"));
    name(ui_->DateEdit1->edit(), QStringLiteral("Дата начала периода"));
    name(ui_->DateEdit1->button(), QStringLiteral("Календарь для даты начала"));
    name(ui_->DateEdit2->edit(), QStringLiteral("Дата конца периода"));
    name(ui_->DateEdit2->button(), QStringLiteral("Календарь для даты конца"));
    name(ui_->CheckBox8, QStringLiteral("Звуковой сигнал при наступлении события"));
    name(ui_->WaveFile, QStringLiteral("Звуковой файл"));
    name(ui_->WaveTest, QStringLiteral("Тест звукового файла"));
    name(ui_->TimesAmount, QStringLiteral("Число повторов сигнала"));
    name(ui_->MinutesBetween, QStringLiteral("Минут между повторами"));
    name(ui_->RadioGroup2Item0, QStringLiteral("Телевизор (номер канала)"));
    name(ui_->SpinEdit1, QStringLiteral("Номер канала"));
    name(ui_->RadioGroup2Item1, QStringLiteral("Внешнюю программу (строка запуска)"));
    name(ui_->Edit1, QStringLiteral("Строка запуска программы"));
    name(dateOrderNote_, QStringLiteral("Правило не сработает"));
    name(ui_->RadioGroup1, QStringLiteral("Периодичность"));
    name(ui_->GroupBox2, QStringLiteral("День(дни) недели"));
    name(ui_->RadioGroup2, QStringLiteral("Что включать?"));
}

RuleEditor::~RuleEditor() = default;

void RuleEditor::connectFields() {
    auto change = [this] { Guarded([this] { EventNameChange(); }); };
    connect(ui_->EventName, &QLineEdit::textChanged, this, change);
    // A time or a date reaches the rule once the user has finished it (MaskedField).
    connect(ui_->MaskEdit1, &MaskedField::committed, this, change);
    connect(ui_->MaskEdit2, &MaskedField::committed, this, change);
    connect(ui_->RadioGroup1, &RadioGroup::changed, this,
            [this] { Guarded([this] { RadioGroup1Click(); }); });
    for (QCheckBox* box : dayBoxes()) connect(box, &QCheckBox::toggled, this, change);
    // The options hold the box as it is before the change stores and saves it.
    connect(ui_->CheckBox8, &QCheckBox::toggled, this,
            [this](bool on) { options_.ringOnEvent = on; });
    connect(ui_->CheckBox8, &QCheckBox::toggled, this, change);
    connect(ui_->RepeatSignal, &QCheckBox::toggled, this, change);
    connect(ui_->DateEdit1, &DateEdit::committed, this, change);
    connect(ui_->DateEdit2, &DateEdit::committed, this, change);
    for (DateEdit* date : {ui_->DateEdit1, ui_->DateEdit2})
        connect(date, &DateEdit::committed, this, &RuleEditor::updateDateOrderNote);
    connect(ui_->RadioGroup1, &RadioGroup::changed, this, &RuleEditor::updateDateOrderNote);
    connect(ui_->WaveFile, &QLineEdit::textChanged, this, change);
    connect(ui_->TimesAmount, &SpinField::changed, this, change);
    connect(ui_->MinutesBetween, &SpinField::changed, this, change);
    connect(ui_->RadioGroup2, &RadioGroup::changed, this, change);
    connect(ui_->SpinEdit1, &SpinField::changed, this, change);
    connect(ui_->Edit1, &QLineEdit::textChanged, this, change);

    const auto clicked = [this](QPushButton* button, void (RuleEditor::*handler)()) {
        connect(button, &QPushButton::clicked, this,
                [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
    };
    clicked(ui_->WaveTest, &RuleEditor::WaveTestClick);
    clicked(ui_->BitBtn1, &RuleEditor::BitBtn1Click);
    clicked(ui_->BitBtn2, &RuleEditor::BitBtn2Click);
    clicked(ui_->BitBtn3, &RuleEditor::BitBtn3Click);
    clicked(ui_->BitBtn5, &RuleEditor::BitBtn5Click);
    connect(ui_->OffButton, &QPushButton::clicked, this, [this] {
        Guarded([this] {
            if (onOffButton) onOffButton();
        });
    });
    connect(ui_->CheckListBox1, &QListWidget::currentRowChanged, this, [this] {
        if (!programSet_) Guarded([this] { CheckListBox1Click(); });
    });
    connect(ui_->CheckListBox1, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (programSet_) return;
        const int row = ui_->CheckListBox1->row(item);
        if (row != selectedRow()) {
            // A click on the box of another row selects that row first, and the rule is shown
            // and stored with its check mark as it was before the click.
            const bool now = ruleRowChecked(row);
            setRowChecked(row, !now);
            ui_->CheckListBox1->setCurrentRow(row);
            setRowChecked(row, now);
        }
        Guarded([this, row] { CheckListBox1ClickCheck(row); });
    });
}

void RuleEditor::setSignal(SignalPort* signal) {
    signal_ = signal;
}
void RuleEditor::setTvWindow(TForm2* tv) {
    tv_ = tv;
}

void RuleEditor::setDates(const QDate& day) {
    if (!ui_) {
        unbuilt_.day = day;
        return;
    }
    ui_->DateEdit1->setDate(day);
    ui_->DateEdit2->setDate(day);
}

bool RuleEditor::ringOnEvent() const {
    return ui_ ? ui_->CheckBox8->isChecked() : options_.ringOnEvent;
}
void RuleEditor::setRingOnEvent(bool on) {
    options_.ringOnEvent = on;
    if (ui_) ui_->CheckBox8->setChecked(on);
}

void RuleEditor::addRuleRow(const QString& text, bool checked) {
    if (!ui_) {
        unbuilt_.rows.push_back({text, checked});
        return;
    }
    const Nest program(programSet_);
    auto* row = new QListWidgetItem(text);
    row->setToolTip(text);
    row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    row->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    ui_->CheckListBox1->addItem(row);
    updateAddButton();
}

void RuleEditor::selectRuleRow(int row) {
    if (!ui_) {
        unbuilt_.selected = row;
        return;
    }
    const Nest program(programSet_);
    // Scrolling a list that has just come on screen cost a firing 3-4 ms before its signal and
    // program (measured): the list scrolls to the row from the event loop instead.
    QListWidget* list = ui_->CheckListBox1;
    list->setAutoScroll(false);
    list->setCurrentRow(row);
    list->setAutoScroll(true);
    QTimer::singleShot(0, list, [list] {
        if (QListWidgetItem* item = list->currentItem()) list->scrollToItem(item);
    });
}

int RuleEditor::selectedRow() const {
    return ui_ ? ui_->CheckListBox1->currentRow() : unbuilt_.selected;
}
int RuleEditor::ruleRowCount() const {
    return ui_ ? ui_->CheckListBox1->count() : int(unbuilt_.rows.size());
}
QString RuleEditor::ruleRowText(int row) const {
    return ui_ ? ui_->CheckListBox1->item(row)->text() : unbuilt_.rows.at(row).first;
}
bool RuleEditor::ruleRowChecked(int row) const {
    return ui_ ? ui_->CheckListBox1->item(row)->checkState() == Qt::Checked
               : unbuilt_.rows.at(row).second;
}

void RuleEditor::setRowText(int row, const QString& text) {
    const Nest program(programSet_);
    if (auto* item = ui_->CheckListBox1->item(row); item && item->text() != text) {
        item->setText(text);
        item->setToolTip(text);
    }
}

void RuleEditor::setRowChecked(int row, bool checked) {
    const Nest program(programSet_);
    if (auto* item = ui_->CheckListBox1->item(row))
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void RuleEditor::setGroupCaption(const QString& caption) {
    if (!ui_) {
        statusCaption_ = caption;
        return;
    }
    // Every tick sets it, mostly to what it says already: an unchanged caption tells the
    // accessibility layer nothing new.
    if (caption == statusCaption_ && ui_->GroupBox1->accessibleName() == caption.trimmed() &&
        (!unshowable_.isEmpty() || ui_->GroupBox1->title() == caption))
        return;
    statusCaption_ = caption;
    ui_->GroupBox1->setAccessibleName(caption.trimmed());
    // While the fields are closed, the caption says why.
    if (unshowable_.isEmpty()) ui_->GroupBox1->setTitle(caption);
}

void RuleEditor::markUnshowable(const QString& why) {
    if (why == unshowable_) return;
    unshowable_ = why;
    for (QWidget* field : ui_->GroupBox1->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        field->setEnabled(why.isEmpty());
    if (why.isEmpty()) {
        ui_->GroupBox1->setTitle(statusCaption_);
        ui_->GroupBox1->setToolTip(QString());
        return;
    }
    const QString prefix = QStringLiteral(" Правило не может быть показано: ");
    const QFontMetrics fm(ui_->GroupBox1->font());
    ui_->GroupBox1->setTitle(
        prefix + fm.elidedText(why, Qt::ElideMiddle,
                               ui_->GroupBox1->width() - fm.horizontalAdvance(prefix) - 24));
    ui_->GroupBox1->setToolTip(
        QStringLiteral("Текст этого правила в файле настроек испорчен (например, обрезан на "
                       "1023 символах): %1.\nПоля закрыты, чтобы правки не пропали. Правило "
                       "можно удалить или исправить в файле настроек.")
            .arg(why));
}

std::array<MaskedField*, 4> RuleEditor::entryFields() const {
    return {ui_->MaskEdit1, ui_->MaskEdit2, ui_->DateEdit1->edit(), ui_->DateEdit2->edit()};
}

void RuleEditor::commitEntries() {
    if (!ui_) return;  // nothing typed
    for (MaskedField* field : entryFields()) field->commitEntry(false);
}

void RuleEditor::updateDateOrderNote() {
    QDate from, to;
    try {
        from = StrToDate(ui_->DateEdit1->storedText());
        to = StrToDate(ui_->DateEdit2->storedText());
    } catch (const AppError&) {
        // A file's date that does not convert: the evaluation reports it.
    }
    const bool never =
        ui_->RadioGroup1->itemIndex() == 1 && from.isValid() && to.isValid() && from > to;
    dateOrderNote_->setVisible(never);
    const QString why = never
                            ? QStringLiteral(
                                  "Дата начала (%1) позже даты конца (%2): правило не сработает ни "
                                  "разу.")
                                  .arg(ui_->DateEdit1->storedText(), ui_->DateEdit2->storedText())
                            : QString();
    dateOrderNote_->setToolTip(why);
    dateOrderNote_->setAccessibleDescription(why);
    for (DateEdit* date : {ui_->DateEdit1, ui_->DateEdit2}) {
        date->setToolTip(why);
        date->edit()->setAccessibleDescription(why);
    }
}

void RuleEditor::updateWindowName() {
    // A screen reader names the window that a firing brings up after the rule it shows.
    QWidget* top = window();
    if (top == this) return;
    const int row = selectedRow();
    top->setAccessibleName(
        row >= 0 && row == shownIndex_
            ? QStringLiteral("%1: правило «%2»").arg(top->windowTitle(), ui_->EventName->text())
            : QString());
}

void RuleEditor::updateAddButton() {
    ui_->BitBtn1->setEnabled(!store_.full());
}

void RuleEditor::EventNameChange() {
    BitBtn3Click();
}

void RuleEditor::BitBtn3Click() {
    // While ShowRule fills the fields only its last step stores and saves: the stores in
    // between would be overwritten by that one anyway.
    if (showing_) return;
    const int row = selectedRow();
    if (ui_ && row >= 0 && row == shownIndex_ && row < store_.RuleCount) StoreRule(row);
    if (!replaying_) settings_.SaveSettings();
}

void RuleEditor::RadioGroup1Click() {
    ensureBuilt();
    applyPeriodEnabling();
    BitBtn3Click();
}

std::array<QCheckBox*, 7> RuleEditor::dayBoxes() const {
    return {ui_->CheckBox1, ui_->CheckBox2, ui_->CheckBox3, ui_->CheckBox4,
            ui_->CheckBox5, ui_->CheckBox6, ui_->CheckBox7};
}

void RuleEditor::applyPeriodEnabling() {
    const bool weekly = ui_->RadioGroup1->itemIndex() == 0;
    for (QCheckBox* day : dayBoxes()) day->setEnabled(weekly);
    ui_->DateEdit1->setEnabled(!weekly);
    ui_->DateEdit2->setEnabled(!weekly);
}

void RuleEditor::StoreRule(int index) {
    ensureBuilt();
    RuleFields r;
    r.name = ui_->EventName->text();
    r.enabled = index < ruleRowCount() && ruleRowChecked(index);
    setRowText(selectedRow(), r.name);
    updateWindowName();

    r.timeFrom = ui_->MaskEdit1->storedText();
    r.timeTo = ui_->MaskEdit2->storedText();
    r.period = ui_->RadioGroup1->itemIndex();
    if (r.period == 0) {
        for (QCheckBox* day : dayBoxes()) r.days += day->isChecked() ? u'1' : u'0';
    } else {
        r.dateFrom = ui_->DateEdit1->storedText();
        r.dateTo = ui_->DateEdit2->storedText();
    }
    r.signalOn = ui_->CheckBox8->isChecked();
    if (r.signalOn) r.waveFile = ui_->WaveFile->text();
    r.repeat = ui_->RepeatSignal->isChecked();
    if (r.repeat) {
        r.timesAmount = ui_->TimesAmount->value();
        r.minutesBetween = ui_->MinutesBetween->value();
    }
    r.action = ui_->RadioGroup2->itemIndex();
    if (r.action == 0)
        r.channel = ui_->SpinEdit1->value();
    else
        r.commandLine = ui_->Edit1->text();
    store_.Rules[index] = WriteRuleFields(r);
}

void RuleEditor::ShowRule(int index) {
    if (index < 0 || index >= store_.RuleCount) return;
    // At the load the rule is only read: it is told now if it cannot be shown, and the fields
    // take it when they are first needed. Once the program runs (a firing, an edit), they
    // are made now.
    if (!ui_ && !settings_.AppRunning) {
        unbuilt_.shown = -1;
        RuleFields r;
        try {
            r = ReadRuleFields(store_.Rules[index]);
        } catch (const AppError& e) {
            unshowable_ = e.message();
            throw;
        }
        unshowable_.clear();
        // The signal box, as the fields will set it.
        options_.ringOnEvent = r.signalOn;
        unbuilt_.shown = index;
        return;
    }
    ensureBuilt();
    // Read the whole text first: one that does not convert leaves every field and the rule
    // as they are. (The stores below would otherwise change the rule while it is read.)
    shownIndex_ = -1;
    RuleFields r;
    try {
        r = ReadRuleFields(store_.Rules[index]);
    } catch (const AppError& e) {
        // No field takes a part of it, and none may be edited as if it were shown.
        markUnshowable(e.message());
        throw;
    }
    markUnshowable(QString());
    // What was being typed belongs to the rule shown before; it never goes into this one.
    for (MaskedField* field : entryFields()) field->dropEntry();
    {
        const Nest showing(showing_);
        if (ui_->EventName->text() != r.name) ui_->EventName->setText(r.name);
        ui_->MaskEdit1->setFieldText(r.timeFrom);
        ui_->MaskEdit2->setFieldText(r.timeTo);
        ui_->RadioGroup1->setItemIndex(r.period);
        if (ui_->RadioGroup1->itemIndex() == 0) {
            const auto days = dayBoxes();
            for (int k = 0; k < 7; ++k) days[k]->setChecked(r.days.size() > k && r.days[k] == u'1');
        } else {
            ui_->DateEdit1->setFieldText(r.dateFrom);
            ui_->DateEdit2->setFieldText(r.dateTo);
        }
        ui_->CheckBox8->setChecked(r.signalOn);
        const QString wave = r.signalOn ? r.waveFile : QString();
        if (ui_->WaveFile->text() != wave) ui_->WaveFile->setText(wave);
        ui_->RepeatSignal->setChecked(r.repeat);
        if (r.repeat) {
            ui_->TimesAmount->setValue(r.timesAmount);
            ui_->MinutesBetween->setValue(r.minutesBetween);
        }
        ui_->RadioGroup2->setItemIndex(r.action);
        if (ui_->RadioGroup2->itemIndex() == 0)
            ui_->SpinEdit1->setValue(r.channel);
        else if (ui_->Edit1->text() != r.commandLine)
            ui_->Edit1->setText(r.commandLine);
    }
    shownIndex_ = index;
    updateWindowName();
    EventNameChange();
}

void RuleEditor::CheckListBox1Click() {
    ensureBuilt();
    const int row = selectedRow();
    if (row >= 0) ShowRule(row);
    setGroupCaption(QStringLiteral(" Текущее правило (состояние: определяется...)"));
}

void RuleEditor::CheckListBox1ClickCheck(int row) {
    if (row < 0 || row >= store_.RuleCount) return;
    SetRuleEnabled(store_.Rules[row], ruleRowChecked(row));
    // Saved at once like every other edit: a log-out right after must not lose the mark.
    settings_.SaveSettings();
}

void RuleEditor::BitBtn1Click() {
    ensureBuilt();
    if (store_.full()) return;
    const int k = store_.AppendRule();
    if (k < 0) return;
    addRuleRow(QStringLiteral("Правило %1").arg(k + 1), false);
    selectRuleRow(k);
    ShowRule(k);
    setRowChecked(k, false);
}

void RuleEditor::BitBtn2Click() {
    ensureBuilt();
    const int s = selectedRow();
    if (s < 0 || s >= store_.RuleCount) return;
    store_.DeleteRule(s);
    {
        const Nest program(programSet_);
        delete ui_->CheckListBox1->takeItem(s);
        const int next = s < ruleRowCount() ? s : ruleRowCount() - 1;
        ui_->CheckListBox1->setCurrentRow(next);
    }
    shownIndex_ = -1;
    updateAddButton();
    if (onRuleDeleted) onRuleDeleted(s);
    // The fields still hold the deleted rule: show the rule now selected before any change
    // could store them into it.
    if (selectedRow() >= 0)
        ShowRule(selectedRow());
    else
        markUnshowable(QString());
}

void RuleEditor::BitBtn5Click() {
    if (!tv_) return;
    tv_->show();
    tv_->raise();
    tv_->activateWindow();
}

bool RuleEditor::chooseWaveFile(const QString& path, QString* why) {
    ensureBuilt();
    // The same limits as typing: the rule text must read the name back unchanged.
    if (ui_->WaveFile->refusedCount(path) > 0) {
        QApplication::beep();
        if (why)
            *why = path.contains(u',')
                       ? QStringLiteral(
                             "Файл «%1» не может быть сигналом правила: в его имени "
                             "есть запятая, а запятая в правиле отделяет одно поле "
                             "от другого. Переименуйте файл или выберите другой.")
                             .arg(path)
                       : QStringLiteral(
                             "Файл «%1» не может быть сигналом правила: в его имени "
                             "есть знаки, которых нет в кодировке файла настроек "
                             "(windows-1251). Переименуйте файл или выберите другой.")
                             .arg(path);
        return false;
    }
    ui_->WaveFile->setText(path);
    return true;
}

void RuleEditor::WaveTestClick() {
    ensureBuilt();
    if (signal_) signal_->TestSignal(ui_->WaveFile->text());
}

bool RuleEditor::eventFilter(QObject* watched, QEvent* e) {
    if (watched == ui_->WaveFile && (e->type() == QEvent::Resize || e->type() == QEvent::Show)) {
        // The browse button fills the right end of the field; the text stops before it.
        const int side = ui_->WaveFile->height() - 4;
        browse_->setGeometry(ui_->WaveFile->width() - side - 2, 2, side, side);
        ui_->WaveFile->setTextMargins(0, 0, side, 0);
    }
    if (watched == ui_->RadioGroup1Item1 &&
        (e->type() == QEvent::Move || e->type() == QEvent::Resize || e->type() == QEvent::Show ||
         e->type() == QEvent::FontChange))
        placeDateFields();
    return QWidget::eventFilter(watched, e);
}

void RuleEditor::placeDateFields() {
    // DateEdit1 sits in the blanks of item 1's caption, between "с" and "по".
    QRadioButton* radio = ui_->RadioGroup1Item1;
    QStyleOptionButton opt;
    opt.initFrom(radio);
    opt.text = radio->text();
    const QRect contents =
        radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &opt, radio);
    const QFontMetrics fm(radio->font());
    const int gapFrom = contents.x() + fm.horizontalAdvance(kGapPrefix + u' ');
    const int gapTo = contents.x() + fm.horizontalAdvance(kGapPrefix + QString(kGapBlanks, u' '));
    const int width = qMin(ui_->DateEdit2->width(), gapTo - gapFrom);
    const int height = ui_->DateEdit2->height();
    const QPoint at = radio->mapTo(ui_->RadioGroup1, QPoint(gapFrom + (gapTo - gapFrom - width) / 2,
                                                            (radio->height() - height) / 2));
    ui_->DateEdit1->setGeometry(at.x(), at.y(), width, height);
}

}  // namespace zorelik
