// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/TForm2.h"

#include "rules/UserOptions.h"

#include "ui/ErrorReport.h"
#include "ui_TForm2.h"

#include <QEvent>
#include <QShortcut>

namespace zorelik {

TForm2::TForm2(UserOptions& options, std::function<void()> clickSave, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      options_(options),
      clickSave_(std::move(clickSave)) {
    setFixedSize(FixedWidth, FixedHeight);
    move(257, 92);
    // Closing this window while the main one sits in the tray must not end the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    // Esc closes it, as it closes a dialog.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &TForm2::BitBtn4Click);
}

bool TForm2::event(QEvent* e) {
    // The fields are made for the first showing: until then the options hold the texts.
    if (e->type() == QEvent::PolishRequest && !ui_) return true;
    if (e->type() == QEvent::Polish && !ui_) build();
    return QWidget::event(e);
}

void TForm2::build() {
    ui_ = std::make_unique<Ui::TForm2>();
    ui_->setupUi(this);
    setFixedSize(FixedWidth, FixedHeight);
    ui_->RxLabel1->setBuddy(ui_->Edit1);
    ui_->Edit1->setAccessibleName(QStringLiteral("Строка запуска"));
    ui_->RxLabel2->setBuddy(ui_->Edit2);
    ui_->Edit2->setAccessibleName(QStringLiteral("Заголовок окна"));
    // Filled before the edits are followed: the texts are the options' already.
    ui_->Edit1->setText(options_.tvPath);
    ui_->Edit2->setText(options_.tvTitle);
    auto change = [this] {
        options_.tvPath = ui_->Edit1->text();
        options_.tvTitle = ui_->Edit2->text();
        Guarded([this] { Edit2Change(); });
    };
    connect(ui_->Edit1, &QLineEdit::textChanged, this, change);
    connect(ui_->Edit2, &QLineEdit::textChanged, this, change);
    connect(ui_->BitBtn4, &QPushButton::clicked, this, &TForm2::BitBtn4Click);
}

TForm2::~TForm2() = default;

QString TForm2::tvPath() const {
    return ui_ ? ui_->Edit1->text() : options_.tvPath;
}
QString TForm2::tvTitle() const {
    return ui_ ? ui_->Edit2->text() : options_.tvTitle;
}

void TForm2::Edit2Change() {
    if (clickSave_) clickSave_();
}

void TForm2::BitBtn4Click() {
    close();
}

}  // namespace zorelik
