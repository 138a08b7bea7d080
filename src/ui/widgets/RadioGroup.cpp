// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/RadioGroup.h"

#include <QButtonGroup>
#include <QRadioButton>

namespace zorelik {

// Mirrors the checked button of group_ in index_, whether the user clicks or setItemIndex() checks
// it, and emits changed() once for a new item.
RadioGroup::RadioGroup(QWidget* parent) : QGroupBox(parent), group_(new QButtonGroup(this)) {
    connect(group_, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (!on || id == index_) return;
        index_ = id;
        emit changed();
    });
}

void RadioGroup::setItems(const QList<QRadioButton*>& items) {
    items_ = items;
    for (int i = 0; i < items_.size(); ++i) {
        // The button's id is its place in the list, which lets idToggled() deliver an item index
        // directly.
        group_->addButton(items_[i], i);
        if (items_[i]->isChecked()) index_ = i;
    }
}

void RadioGroup::setItemIndex(int index) {
    // With three items 7 becomes 2; with no items 0 becomes -1.
    if (index >= items_.size()) index = int(items_.size()) - 1;
    if (index < 0) index = -1;
    if (index == index_) return;
    index_ = index;
    {
        const QSignalBlocker block(group_);
        if (index < 0) {
            // An exclusive group keeps one button checked; let go of it for a moment.
            group_->setExclusive(false);
            for (auto* b : items_) b->setChecked(false);
            group_->setExclusive(true);
        } else {
            items_[index]->setChecked(true);
        }
    }
    emit changed();
}

}  // namespace zorelik
