// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QGroupBox>
#include <QList>

class QButtonGroup;
class QRadioButton;

namespace zorelik {

// A group box of radio buttons chosen by item number: -1 for none, a number beyond the last
// item selects the last. changed() follows every change of the item, by the user or the program.
class RadioGroup : public QGroupBox {
    Q_OBJECT
  public:
    explicit RadioGroup(QWidget* parent = nullptr);

    void setItems(const QList<QRadioButton*>& items);  // item 0 first
    int itemIndex() const { return index_; }
    void setItemIndex(int index);
    QRadioButton* item(int i) const { return items_[i]; }

  signals:
    void changed();

  private:
    QList<QRadioButton*> items_;
    QButtonGroup* group_;
    int index_ = -1;
};

}  // namespace zorelik
