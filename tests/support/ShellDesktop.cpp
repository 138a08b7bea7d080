// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ShellDesktop.h"

#include <xcb/xproto.h>
#include <QFile>
#include <QThread>

namespace zorelik::test {

// Watches and drives a real X display from outside the program under test. ShellDesktop asks the
// server over its own xcb connection, the free functions send pointer and key input through the
// xdotool command, and Program runs the built program with a configuration folder of its own.
// Window lookups walk the tree from the root through collect(), while questions about one window
// read its properties or attributes. Each query waits for its reply, so an answer is a snapshot
// that may be outdated by the next call; a test waiting for a change has to ask again.
ShellDesktop::ShellDesktop() {
    c_ = xcb_connect(nullptr, nullptr);
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
}

ShellDesktop::~ShellDesktop() {
    xcb_disconnect(c_);
}

xcb_atom_t ShellDesktop::atom(const char* name) {
    // The 0 (only_if_exists) makes the server create an unknown name, so XCB_ATOM_NONE comes back
    // only when the request fails.
    auto* r = xcb_intern_atom_reply(
        c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(r);
    return a;
}

// Reads at most 4096 four-byte units, 16384 bytes. A missing property, one of another type and a
// failed request all give empty bytes.
QByteArray ShellDesktop::property(xcb_window_t w, xcb_atom_t prop, xcb_atom_t type) {
    auto* r = xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, prop, type, 0, 4096), nullptr);
    QByteArray bytes;
    if (r)
        bytes = QByteArray(static_cast<const char*>(xcb_get_property_value(r)),
                           xcb_get_property_value_length(r));
    free(r);
    return bytes;
}

void ShellDesktop::collect(xcb_window_t w, bool insideTray, std::vector<xcb_window_t>& icons,
                           std::vector<std::pair<QString, xcb_window_t>>& titled) {
    const QByteArray cls = property(w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    // WM_CLASS holds two NUL-ended strings, instance then class: "a\0b\0" splits into "a", "b" and
    // "", so the class is parts[1].
    const QList<QByteArray> parts = cls.split('\0');
    const QByteArray klass = parts.size() > 1 ? parts[1] : QByteArray();
    // Passed by value, so the mark reaches the windows below the tray but not its siblings.
    if (klass == "trayer") insideTray = true;
    if (klass == "zorelik") {
        const QString name =
            QString::fromUtf8(property(w, atom("_NET_WM_NAME"), atom("UTF8_STRING")));
        // Tray icons count only while viewable; titled windows are kept even when unmapped, so
        // mainWindow() can find a hidden one.
        if (insideTray) {
            if (viewable(w)) icons.push_back(w);
        } else if (!name.isEmpty()) {
            titled.emplace_back(name, w);
        }
    }
    auto* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr);
    // A window may vanish between being listed and being queried; it then has no reply and is
    // passed over.
    if (!tree) return;
    const xcb_window_t* kids = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
        collect(kids[i], insideTray, icons, titled);
    free(tree);
}

// Looks only at the root's direct children: a popup menu is override-redirect, so the window
// manager doesn't put it inside a frame. The same flag tells it from the program's ordinary
// windows.
bool ShellDesktop::menuShown() {
    auto* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr);
    if (!tree) return false;
    bool shown = false;
    const xcb_window_t* kids = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !shown; ++i) {
        const QList<QByteArray> cls =
            property(kids[i], XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).split('\0');
        if (cls.size() < 2 || cls[1] != "zorelik") continue;
        auto* a =
            xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, kids[i]), nullptr);
        shown = a && a->override_redirect && a->map_state == XCB_MAP_STATE_VIEWABLE;
        free(a);
    }
    free(tree);
    return shown;
}

std::vector<xcb_window_t> ShellDesktop::trayIcons() {
    std::vector<xcb_window_t> icons;
    std::vector<std::pair<QString, xcb_window_t>> titled;
    collect(root_, false, icons, titled);
    return icons;
}

// Finds the window by its exact title, shown or hidden; 0 if there is none.
xcb_window_t ShellDesktop::mainWindow() {
    std::vector<xcb_window_t> icons;
    std::vector<std::pair<QString, xcb_window_t>> titled;
    collect(root_, false, icons, titled);
    for (const auto& [name, w] : titled)
        if (name == QStringLiteral("Зорелик v.1.03")) return w;
    return 0;
}

xcb_window_t ShellDesktop::shownWindow(const QString& title) {
    std::vector<xcb_window_t> icons;
    std::vector<std::pair<QString, xcb_window_t>> titled;
    collect(root_, false, icons, titled);
    for (const auto& [name, w] : titled)
        if (name == title && viewable(w)) return w;
    return 0;
}

bool ShellDesktop::viewable(xcb_window_t w) {
    auto* r = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr);
    const bool v = r && r->map_state == XCB_MAP_STATE_VIEWABLE;
    free(r);
    return v;
}

int ShellDesktop::wmState(xcb_window_t w) {
    // The property's type is the WM_STATE atom too. Its first 32-bit value is the state: 0
    // withdrawn, 1 normal, 3 iconic. A window without the property also gives 0.
    const xcb_atom_t state = atom("WM_STATE");
    const QByteArray v = property(w, state, state);
    if (v.size() < 4) return 0;
    uint32_t s = 0;
    memcpy(&s, v.constData(), 4);
    return int(s);
}

bool ShellDesktop::hasState(xcb_window_t w, const char* netWmState) {
    const QByteArray list = property(w, atom("_NET_WM_STATE"), XCB_ATOM_ATOM);
    const xcb_atom_t wanted = atom(netWmState);
    // The atoms lie packed, four bytes each: a 12-byte list is read at 0, 4 and 8. memcpy avoids
    // relying on the byte array's alignment.
    for (qsizetype i = 0; i + 4 <= list.size(); i += 4) {
        xcb_atom_t a = 0;
        memcpy(&a, list.constData() + i, 4);
        if (a == wanted) return true;
    }
    return false;
}

// The window manager keeps this list on the root, so a window it hasn't taken over is absent.
bool ShellDesktop::managed(xcb_window_t w) {
    const QByteArray list = property(root_, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
    for (qsizetype i = 0; i + 4 <= list.size(); i += 4) {
        xcb_window_t id = 0;
        memcpy(&id, list.constData() + i, 4);
        if (id == w) return true;
    }
    return false;
}

xcb_window_t ShellDesktop::activeWindow() {
    const QByteArray v = property(root_, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    xcb_window_t w = 0;
    if (v.size() >= 4) memcpy(&w, v.constData(), 4);
    return w;
}

QRect ShellDesktop::geometry(xcb_window_t w) {
    auto* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr);
    // A window's own x and y are relative to its parent, often a frame, so its corner (0, 0) is
    // translated to root coordinates. The size leaves the frame out.
    auto* t =
        xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, w, root_, 0, 0), nullptr);
    QRect r;
    if (g && t) r = QRect(t->dst_x, t->dst_y, g->width, g->height);
    free(g);
    free(t);
    return r;
}

QPoint ShellDesktop::frameTopLeft(xcb_window_t w) {
    const QByteArray v = property(w, atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
    uint32_t extents[4] = {0, 0, 0, 0};  // left, right, top, bottom
    if (v.size() >= 16) memcpy(extents, v.constData(), 16);
    // A client area at (105, 130) with extents 5, 5, 25, 5 gives (100, 105). Without the property
    // the extents are zero and the client's own corner is returned.
    return geometry(w).topLeft() - QPoint(int(extents[0]), int(extents[2]));
}

// Raw image bytes in the server's own layout, fit for comparing one grab with another. Empty if
// the server refuses, as it does for a window that isn't viewable.
QByteArray ShellDesktop::pixels(xcb_window_t w) {
    const QRect r = geometry(w);
    auto* img = xcb_get_image_reply(c_,
                                    xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0,
                                                  uint16_t(r.width()), uint16_t(r.height()), ~0u),
                                    nullptr);
    QByteArray bytes;
    if (img)
        bytes = QByteArray(reinterpret_cast<const char*>(xcb_get_image_data(img)),
                           xcb_get_image_data_length(img));
    free(img);
    return bytes;
}

// Asks as a window manager does for its close button: the program gets a message and decides
// itself what to do.
void ShellDesktop::requestClose(xcb_window_t w) {
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = w;
    e.type = atom("WM_PROTOCOLS");
    e.data.data32[0] = atom("WM_DELETE_WINDOW");
    e.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c_, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
    // No reply is awaited here, so without the flush the event could stay in xcb's buffer.
    xcb_flush(c_);
}

// Blocks until the command ends; false if it can't be started or exits with an error.
bool Xdotool(const QStringList& args) {
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

void DoubleClick(const QRect& r) {
    const QPoint c = r.center();
    // No --sync: it never returns when the pointer is already there.
    Xdotool({"mousemove", QString::number(c.x()), QString::number(c.y()), "sleep", "0.1", "click",
             "--repeat", "2", "--delay", "80", "1"});
}

void RightClick(const QRect& r) {
    const QPoint c = r.center();
    Xdotool({"mousemove", QString::number(c.x()), QString::number(c.y()), "sleep", "0.1", "click",
             "3"});
}

void Key(const QString& key) {
    Xdotool({"key", key});
}

Program::Program() {
    // On Linux Qt resolves a linked executable to its target when asked for the program's folder;
    // a copy keeps that folder the copy's own.
    QFile::copy(QStringLiteral(ZORELIK_BUILD_DIR "/zorelik"), executable());
    // The sound module, where the program looks for it beside itself.
    QFile::link(QStringLiteral(ZORELIK_BUILD_DIR "/lib"), dir_.filePath(QStringLiteral("lib")));
}

// Ends what still runs, waiting up to 3 seconds for each, before the members, dir_ among them, are
// destroyed.
Program::~Program() {
    for (auto& p : processes_) {
        if (p->state() == QProcess::NotRunning) continue;
        p->kill();
        p->waitForFinished(3000);
    }
}

void Program::writeSettings(const QByteArray& bytes) {
    QFile f(settingsFile());
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

// A missing file and an empty one both give empty bytes.
QByteArray Program::settings() const {
    QFile f(settingsFile());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QProcess& Program::start(const std::function<void(QProcessEnvironment&)>& adjust, bool keepErrors) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.filePath(QStringLiteral("config")));
    // Runs after XDG_CONFIG_HOME is set, so a test can replace that too.
    if (adjust) adjust(env);
    p->setProcessEnvironment(env);
    // With keepErrors the test can read the error output from the process; otherwise it goes to
    // the test's own.
    p->setProcessChannelMode(keepErrors ? QProcess::SeparateChannels
                                        : QProcess::ForwardedErrorChannel);
    p->start(executable(), {});
    // Waits for the process only; its windows may appear later.
    p->waitForStarted();
    processes_.push_back(std::move(p));
    // The vector holds pointers, so this reference outlasts later start() calls and is good for
    // the Program's lifetime.
    return *processes_.back();
}

}  // namespace zorelik::test
