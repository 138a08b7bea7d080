// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/FormPlacement.h"

#include "platform/WindowRequests.h"
#include "rules/Profile.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>
#include <QWindow>

namespace zorelik {

FormPlacement::FormPlacement(QWidget& form, QString section, QString fileName, bool restoreOnce,
                             WindowRequests& requests)
    : QObject(&form),
      form_(form),
      requests_(requests),
      section_(std::move(section)),
      fileName_(std::move(fileName)),
      restoreOnce_(restoreOnce) {
    form.installEventFilter(this);
    frameWait_.setInterval(25);
    connect(&frameWait_, &QTimer::timeout, this, &FormPlacement::placeFrame);
}

QString FormPlacement::PlacementFileName(const QString& settingsFileName) {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' +
           QFileInfo(settingsFileName).fileName();
}

bool FormPlacement::othersCanChange() const {
    if (!OthersCanChange(fileName_)) return false;
    // Told once a run, though both windows keep their places there.
    static QStringList told;
    if (!told.contains(fileName_)) {
        told << fileName_;
        qWarning(
            "zorelik: the windows' places in %s are neither read nor written: another user "
            "could have put the file there or can change it",
            qPrintable(fileName_));
    }
    return true;
}

bool FormPlacement::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &form_) return false;
    if (event->type() == QEvent::Show) {
        if (hidden_ && !(restoreOnce_ && shown_)) restore();
        hidden_ = false;
        shown_ = true;
    } else if (event->type() == QEvent::Hide) {
        // A minimised window is not hidden for this purpose.
        if (!form_.isMinimized()) hidden_ = true;
    } else if (event->type() == QEvent::Close) {
        save(false);
    }
    return false;
}

void FormPlacement::restore() {
    const ProfileFile file = othersCanChange() ? ProfileFile() : ProfileFile::load(fileName_);
    const QStringList pos = file.read(section_, u"NormPos", QString()).split(u',');
    bool okLeft = false, okTop = false;
    QPoint at;
    if (pos.size() == 4)
        at = QPoint(pos[0].trimmed().toInt(&okLeft), pos[1].trimmed().toInt(&okTop));
    if (!okLeft || !okTop) {
        if (!firstPosition) return;
        at = *firstPosition;
    }
    // A screen that has gone since the last run must not leave the window out of reach.
    const QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        const QSize size = form_.frameGeometry().size();
        at.setX(
            std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - size.width())));
        at.setY(
            std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - size.height())));
    }
    // Shown minimised, a move would make Qt apply the place as a normal window's and map the
    // window normal: the window manager moves the frame once it has framed the window.
    if (!form_.isMinimized()) form_.move(at);
    // The saved point is the frame's corner. Before the window manager has framed the window
    // its frame is unknown: put the frame in place as soon as it is.
    if (form_.isMinimized() || form_.frameGeometry() == form_.geometry()) {
        frameAt_ = at;
        // Up to 5 s: a window mapped minimised is framed when the window manager takes it on,
        // which a busy machine may do seconds later.
        frameTries_ = 200;
        frameWait_.start();
    }
}

void FormPlacement::placeFrame() {
    if (!frameAt_ || --frameTries_ <= 0 || !form_.isVisible()) {
        frameWait_.stop();
        return;
    }
    if (form_.frameGeometry() == form_.geometry()) return;  // not framed yet
    frameWait_.stop();
    // The window manager is asked to move the window by its frame, as now measured, and tells
    // Qt where it went. (Qt's own move would leave a minimised state and show the window to
    // apply a geometry; and once the user has restored the window meanwhile, it can still take
    // the frame for unknown and put the window itself at the point.)
    if (form_.windowHandle())
        requests_.moveWindow(
            WindowId(form_.windowHandle()->winId()),
            *frameAt_ + (form_.geometry().topLeft() - form_.frameGeometry().topLeft()));
    else
        form_.move(*frameAt_);
    frameAt_.reset();
}

void FormPlacement::save(bool atExit) {
    if (!shown_ || othersCanChange()) return;
    bool read = false;
    ProfileFile file = ProfileFile::load(OwnLinkTarget(fileName_), &read);
    // A file that is there but cannot be read keeps what it holds.
    if (!read && QFileInfo(fileName_).exists()) return;
    const QRect r = form_.frameGeometry();
    const bool minimized = minimizedNow ? minimizedNow() : form_.isMinimized();
    file.write(section_, u"Flags", QStringLiteral("0"));
    file.write(section_, u"ShowCmd", minimized ? QStringLiteral("2") : QStringLiteral("1"));
    file.write(section_, u"PixelsPerInch", QString::number(form_.logicalDpiY()));
    file.write(section_, u"MinMaxPos", QStringLiteral("-1,-1,-1,-1"));
    file.write(section_, u"NormPos",
               QStringLiteral("%1,%2,%3,%4")
                   .arg(r.left())
                   .arg(r.top())
                   .arg(r.left() + r.width())
                   .arg(r.top() + r.height()));
    file.write(section_, u"Visible", atExit ? QStringLiteral("1") : QStringLiteral("0"));
    // Placement is a comfort: a config folder that cannot be written costs nothing else.
    QDir().mkpath(QFileInfo(fileName_).absolutePath());
    // Through the user's own link, as the settings.
    if (const QString target = OwnLinkTarget(fileName_); !target.isEmpty()) file.save(target);
}

}  // namespace zorelik
