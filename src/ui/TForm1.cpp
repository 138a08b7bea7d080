// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/TForm1.h"

#include "platform/Timer.h"
#include "ui/ErrorReport.h"
#include "ui/FormPlacement.h"
#include "ui/MessageBox.h"
#include "ui/RuleAreaStart.h"
#include "ui/RuleEditor.h"
#include "ui/TForm2.h"
#include "ui/widgets/MaskedField.h"
#include "ui_TForm1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QStatusBar>

namespace zorelik {

namespace {
const QString HelpText = QStringLiteral("Простите, пожалуйста, но помощь пока не реализована...");
const QString AboutText = QStringLiteral(
    "Зорелик v.1.03\n\n"
    "Будильник и планировщик для домашнего компьютера с ТВ-тюнером: будит сигналом, "
    "включает телевизор на нужном канале и запускает программы по расписанию.\n\n"
    "Вырос из маленькой домашней утилиты, написанной для себя, и распространяется свободно.");

// The pixel maps themselves rather than the PNG files made from them: reading an image file
// loads every image plug-in of the system, a good part of the program's resident memory.
#include "clock-ringing.xpm"
#include "clock.xpm"
}  // namespace

TForm1::TForm1(RuleStore& store, Settings& settings, UserOptions& options, WindowRequests& requests,
               QWidget* parent)
    : QMainWindow(parent),
      ui_(std::make_unique<Ui::TForm1>()),
      settings_(settings),
      options_(options),
      requests_(requests) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // Client area 629 x 311 below the menu bar: the rule area, the strip, the status bar.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    move(253, 100);

    editor_ = new RuleEditor(store, settings_, options_, ui_->ClientArea);
    editor_->setObjectName(QStringLiteral("RuleEditor"));
    editor_->move(0, 0);

    const QIcon still{QPixmap(clock_xpm)};
    setWindowIcon(still);
    RxTrayIcon1().setIcon(still);
    RxTrayIcon1().setIcons({still, QIcon(QPixmap(clock_ringing_xpm))});
    shell_.onMinimize = [this] { AppEvents1Minimize(); };
    shell_.onRestore = [this] { AppEvents1Restore(); };
    buildTray();

    ui_->CheckBox9->setChecked(options_.screenSaverOff);
    connect(ui_->CheckBox9, &QCheckBox::toggled, this,
            [this](bool on) { options_.screenSaverOff = on; });
    connect(ui_->BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
    connect(ui_->N2, &QAction::triggered, this, [this] { Guarded([this] { N2Click(); }); });
    connect(ui_->N4, &QAction::triggered, this, [this] { Guarded([this] { N4Click(); }); });
    connect(ui_->N6, &QAction::triggered, this, [this] { Guarded([this] { N6Click(); }); });

    placementFile_ = FormPlacement::PlacementFileName(settings_.IniFileName());
    placement_ =
        new FormPlacement(*this, QStringLiteral("TForm1"), placementFile_, true, requests_);
    placement_->minimizedNow = [this] { return shell_.isApplicationMinimized(); };
    placement_->firstPosition = QPoint(253, 100);

    qApp->installEventFilter(this);
}

TForm1::~TForm1() {
    qApp->removeEventFilter(this);
}

void TForm1::buildTray() {
    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("PopupMenu1"));
    n8_ = popup_->addAction(QStringLiteral("Настройки..."));
    n8_->setObjectName(QStringLiteral("N8"));
    n7_ = popup_->addAction(QStringLiteral("Закрыть"));
    n7_->setObjectName(QStringLiteral("N7"));
    connect(n8_, &QAction::triggered, this, [this] { Guarded([this] { N8Click(); }); });
    connect(n7_, &QAction::triggered, this, [this] { N7Click(); });
    RxTrayIcon1().setPopupMenu(popup_);
    connect(&RxTrayIcon1(), &TrayIcon::DblClick, this,
            [this] { Guarded([this] { RxTrayIcon1DblClick(); }); });
    connect(&RxTrayIcon1(), &TrayIcon::Click, this, [this] { RxTrayIcon1Click(); });
    connect(&RxTrayIcon1(), &TrayIcon::Activate, this,
            [this] { Guarded([this] { RxTrayIcon1Activate(); }); });
}

void TForm1::setTvWindow(TForm2* tv) {
    tv_ = tv;
    editor_->setTvWindow(tv);
    delete tvPlacement_.data();
    tvPlacement_ =
        tv ? new FormPlacement(*tv, QStringLiteral("TForm2"), placementFile_, false, requests_)
           : nullptr;
    if (tvPlacement_) tvPlacement_->firstPosition = QPoint(257, 92);
}

void TForm1::setTickTimer(Timer* timer1) {
    tick_ = timer1;
}

void TForm1::FormCreate(const QDate& today, const std::function<void()>& ready) {
    // The window starts minimised: nothing is shown until the loop has put it in the tray.
    // Whether or not the load ended in an error, the box shows what it read, the TV window is
    // placed, and what the load has to tell (rules that did not fit) is shown once the loop
    // runs.
    struct AfterLoad {
        TForm1* form;
        ~AfterLoad() {
            form->ui_->CheckBox9->setChecked(form->options_.screenSaverOff);
            if (form->tvWindow_) form->setTvWindow(form->tvWindow_.get());
            if (const QString notice = form->settings_.LoadNotice; !notice.isEmpty())
                QTimer::singleShot(0, form, [notice] { ShowMessageBox(notice); });
        }
    } after{this};
    LoadRuleArea(
        *editor_, settings_, options_, today,
        [this, &ready] {
            if (ready) ready();
            startTick();
        },
        tvWindow_);
}

void TForm1::startRunning() {
    settings_.AppRunning = true;
    // The window exists (unmapped) from here on, so the window system can ask it to close
    // while it sits in the tray.
    winId();
    QTimer::singleShot(0, this, [this] { Guarded([this] { shell_.minimizeApplication(); }); });
}

void TForm1::FormClose() {
    if (tick_) tick_->setEnabled(false);
    // A time typed in full and not yet left is the user's: it goes with this save.
    Guarded([this] { editor_->commitEntries(); });
    settings_.SaveSettings();
}

void TForm1::endSession() {
    sessionEnding_ = true;
    close();
}

void TForm1::savePlacementsAtExit() {
    placement_->save(true);
    if (tvPlacement_) tvPlacement_->save(true);
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (onClosing) Guarded([this] { onClosing(); });
    if (!sessionEnding_) {
        const bool ticking = tick_ && tick_->enabled();
        bool saved = false;
        Guarded([&] {
            FormClose();
            saved = true;
        });
        // A file that could not be read at start is never written: trying again cannot help,
        // and the report has told the user; the program ends.
        if (!saved && !settings_.unreadableAtStart()) {
            // Stay open so the user can try again, and keep the alarms going meanwhile.
            if (ticking) tick_->setEnabled(true);
            event->ignore();
            return;
        }
    }
    event->accept();
    RxTrayIcon1().setActive(false);
    emit mainWindowClosed();
}

void TForm1::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) shell_.windowStateChanged();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // The client area's polish would polish the rule editor in it, which makes its fields
    // (see event()).
    if (event->type() == QEvent::PolishRequest && !statusBar_ && watched == ui_->ClientArea)
        return true;
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // In a time or date field being typed (or refused), Esc cancels the entry, as the
        // refusal's message says; with nothing to cancel it keeps its meaning in the window.
        if (auto* field = qobject_cast<MaskedField*>(widget); field && field->window() == this) {
            if (field->takeEscape()) return true;
        }
        if (widget && widget->window() == this) {
            Guarded([this] {
                if (onEscape)
                    onEscape();
                else
                    shell_.minimizeApplication();
            });
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::AppEvents1Minimize() {
    shell_.enterTray();
}

void TForm1::RxTrayIcon1DblClick() {
    RxTrayIcon1().setActive(false);
    shell_.restoreApplication();
    shell_.bringToFront();
}

void TForm1::RxTrayIcon1Activate() {
    if (shell_.isApplicationMinimized())
        RxTrayIcon1DblClick();
    else
        shell_.minimizeApplication();
}

void TForm1::N8Click() {
    shell_.restoreApplication();
    shell_.bringToFront();
}

void TForm1::N2Click() {
    settings_.SaveSettings();
}
void TForm1::N4Click() {
    ShowMessageBox(HelpText, this);
}
void TForm1::N6Click() {
    ShowMessageBox(AboutText, this);
}

void TForm1::setStatusLine(const QString& text) {
    statusLine_ = text;
    if (statusBar_) statusBar_->showMessage(text);
}

bool TForm1::event(QEvent* event) {
    // A status bar measures its text as it is made, which loads the fonts: it is made for the
    // first showing (or the drawing ahead of a firing), not while the program sits in the tray.
    // Every widget asks to be polished from the event loop after it is made; the window does
    // that when it is first needed instead.
    if (event->type() == QEvent::PolishRequest && !statusBar_) return true;
    if (event->type() == QEvent::Polish && !statusBar_) {
        statusBar_ = new QStatusBar(this);
        statusBar_->setObjectName(QStringLiteral("StatusBar1"));
        statusBar_->setFixedHeight(19);
        statusBar_->setSizeGripEnabled(false);
        setStatusBar(statusBar_);
        if (!statusLine_.isEmpty()) statusBar_->showMessage(statusLine_);
    }
    return QMainWindow::event(event);
}

void TForm1::startTick() {
    if (!tick_) return;
    tick_->setEnabled(true);
    if (!tick_->enabled()) throw AppError(QStringLiteral("Нет доступных таймеров"));
}

}  // namespace zorelik
