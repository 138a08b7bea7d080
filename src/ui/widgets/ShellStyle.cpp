// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/ShellStyle.h"

#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace zorelik {

// Passes icon requests on to the base style, except for the toolbar extension arrow, which it
// paints into a pixmap.
ShellStyle::ShellStyle() : QProxyStyle() {}

QIcon ShellStyle::standardIcon(StandardPixmap icon, const QStyleOption* option,
                               const QWidget* widget) const {
    if (icon != SP_ToolBarHorizontalExtensionButton)
        return QProxyStyle::standardIcon(icon, option, widget);
    QPixmap arrow(16, 16);
    arrow.fill(Qt::transparent);
    QPainter p(&arrow);
    p.setPen(QPen(widget ? widget->palette().color(QPalette::ButtonText) : QColor(Qt::black), 1.5));
    // Two chevrons, from x 4 to 7.5 and from 9 to 12.5, with their points at y 8.
    for (int x : {4, 9}) p.drawPolyline(QPolygonF{{qreal(x), 4}, {x + 3.5, 8}, {qreal(x), 12}});
    return QIcon(arrow);
}

}  // namespace zorelik
