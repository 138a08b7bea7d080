// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProxyStyle>

namespace zorelik {

// The desktop's own style, except that the menu bar's overflow arrow is drawn rather than
// read from a picture file: reading it would load every image plug-in of the system at
// start-up, a good part of the program's resident memory.
class ShellStyle : public QProxyStyle {
  public:
    ShellStyle();
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

}  // namespace zorelik
