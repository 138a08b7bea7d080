// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/TForm2.h"

#include "rules/UserOptions.h"

#include "ui/ErrorReport.h"
#include "ui_TForm2.h"

#include <QShortcut>

namespace zorelik {

TForm2::TForm2(UserOptions& options, std::function<void()> clickSave, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      ui_(new Ui::TForm2),
      options_(options),
      clickSave_(std::move(clickSave)) {
    ui_->setupUi(this);
    setFixedSize(FixedWidth, FixedHeight);
    move(257, 92);
    // Closing this window while the main one sits in the tray must not end the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    auto change = [this] {
        options_.tvPath = ui_->Edit1->text();
        options_.tvTitle = ui_->Edit2->text();
        Guarded([this] { Edit2Change(); });
    };
    connect(ui_->Edit1, &QLineEdit::textChanged, this, change);
    connect(ui_->Edit2, &QLineEdit::textChanged, this, change);
    connect(ui_->BitBtn4, &QPushButton::clicked, this, &TForm2::BitBtn4Click);
    // Esc closes it, as it closes a dialog.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &TForm2::BitBtn4Click);
    ui_->RxLabel1->setBuddy(ui_->Edit1);
    ui_->Edit1->setAccessibleName(QStringLiteral("Строка запуска"));
    ui_->RxLabel2->setBuddy(ui_->Edit2);
    ui_->Edit2->setAccessibleName(QStringLiteral("Заголовок окна"));
    // Each filled field raises a save like a change by the user (start-up's saves write
    // nothing yet).
    const QString tvPath = options.tvPath, tvTitle = options.tvTitle;
    ui_->Edit1->setText(tvPath);
    ui_->Edit2->setText(tvTitle);
}

TForm2::~TForm2() = default;

QString TForm2::tvPath() const {
    return ui_->Edit1->text();
}
QString TForm2::tvTitle() const {
    return ui_->Edit2->text();
}

void TForm2::Edit2Change() {
    if (clickSave_) clickSave_();
}

void TForm2::BitBtn4Click() {
    close();
}

}  // namespace zorelik
