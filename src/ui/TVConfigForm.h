#pragma once

#include <QString>
#include <QWidget>
#include <functional>

namespace zorelik {

// The TV settings window: the TV program's launch line (Edit1) and window title (Edit2).
// Created hidden at start-up; every change of either field clicks the main window's Save.
class TForm2 : public QWidget {
    Q_OBJECT
  public:
    TForm2(const QString& tvPath, const QString& tvTitle, std::function<void()> clickSave,
           QWidget* parent = nullptr);
    ~TForm2() override;

    QString tvPath() const;   // Edit1
    QString tvTitle() const;  // Edit2

  private:
    QString path_, title_;
    std::function<void()> clickSave_;
};

}  // namespace zorelik
