// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

namespace Ui {
class TForm2;
}

namespace zorelik {

struct UserOptions;

// The TV settings window: the TV program's launch line (Edit1) and window title (Edit2).
// Created hidden at start-up, its fields at its first showing; every change of either field
// clicks the main window's Save.
// Not modal; closing only hides it, so the next showing has the same texts.
class TForm2 : public QWidget {
    Q_OBJECT
  public:
    static constexpr int FixedWidth = 358;
    static constexpr int FixedHeight = 164;

    // Shows the options' TV texts and keeps them there as they are edited.
    TForm2(UserOptions& options, std::function<void()> clickSave, QWidget* parent = nullptr);
    ~TForm2() override;

    QString tvPath() const;   // Edit1
    QString tvTitle() const;  // Edit2

    void Edit2Change();  // throws AppError
    void BitBtn4Click();

  protected:
    bool event(QEvent* e) override;

  private:
    void build();

    std::unique_ptr<Ui::TForm2> ui_;
    UserOptions& options_;
    std::function<void()> clickSave_;
};

}  // namespace zorelik
