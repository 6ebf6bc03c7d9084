// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/real_host/real_host.h"

#include "platform/autostart/autostart_entry.h"
#include "platform/files/volumes.h"
#include "platform/real_host/message_box_window.h"
#include "platform/real_host/mount_watch.h"
#include "platform/wallpaper/adapter.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#elif defined(__aarch64__)
#include <asm/hwcap.h>
#include <sys/auxv.h>
#endif

namespace kestrelle {

bool processorHasFpu() {
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
    return (edx & 1u) != 0;  // CPUID.1:EDX bit 0, FPU on chip
#elif defined(__aarch64__)
    return (getauxval(AT_HWCAP) & HWCAP_FP) != 0;
#else
    std::ifstream info("/proc/cpuinfo");
    std::string line;
    while (std::getline(info, line)) {
        if (line.rfind("flags", 0) == 0 || line.rfind("Features", 0) == 0) {
            return line.find(" fpu") != std::string::npos || line.find(" fp ") != std::string::npos;
        }
    }
    return false;
#endif
}

namespace {

// The screen of the program's active window; where none is active, the
// screen under the mouse pointer.
QScreen* activeScreen() {
    if (QWidget* active = QApplication::activeWindow()) return active->screen();
    if (QScreen* pointed = QGuiApplication::screenAt(QCursor::pos())) return pointed;
    return QGuiApplication::primaryScreen();
}

xcb_connection_t* xcbConnection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t xcbRoot(xcb_connection_t* c) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    return it.rem ? it.data->root : XCB_NONE;
}

// Atoms live as long as the server, and the active window is asked for on
// every tick of the activation timer: each name is interned once.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    static std::unordered_map<std::string, xcb_atom_t> known;
    if (auto it = known.find(name); it != known.end()) return it->second;
    auto cookie = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(xcb_intern_atom_reply(c, cookie, nullptr),
                                                                          &std::free);
    if (!reply) return XCB_NONE;
    known.emplace(name, reply->atom);
    return reply->atom;
}

// A CARDINAL or WINDOW property of 32-bit items; empty when it is not set.
std::vector<std::uint32_t> property32(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                      xcb_atom_t type) {
    auto cookie = xcb_get_property(c, 0, window, property, type, 0, 64);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(xcb_get_property_reply(c, cookie, nullptr),
                                                                           &std::free);
    std::vector<std::uint32_t> values;
    if (!reply || reply->format != 32) return values;
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    values.assign(data, data + count);
    return values;
}

bool wmSupports(xcb_connection_t* c, const char* feature) {
    const xcb_atom_t supported = atom(c, "_NET_SUPPORTED");
    const xcb_atom_t wanted = atom(c, feature);
    const auto list = property32(c, xcbRoot(c), supported, XCB_ATOM_ATOM);
    return std::find(list.begin(), list.end(), wanted) != list.end();
}

// Asks the window manager which frame it will put around a window that is
// not mapped yet (_NET_REQUEST_FRAME_EXTENTS), waiting briefly for the answer.
std::optional<QMargins> requestFrameExtents(QWidget& window) {
    xcb_connection_t* c = xcbConnection();
    if (!c || !wmSupports(c, "_NET_REQUEST_FRAME_EXTENTS")) return std::nullopt;
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t request = atom(c, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = atom(c, "_NET_FRAME_EXTENTS");
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = id;
    event.type = request;
    xcb_send_event(c, 0, xcbRoot(c),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
    while (std::chrono::steady_clock::now() < deadline) {
        const auto v = property32(c, id, extents, XCB_ATOM_CARDINAL);
        if (v.size() == 4) {
            return QMargins(static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]),
                            static_cast<int>(v[3]));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return std::nullopt;
}

}  // namespace

RealHost::RealHost() : wallpaper_(wallpaper::chooseForSession(*this)) {}

std::optional<std::string> RealHost::setting(const std::string& name) const {
    const char* value = std::getenv(name.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
}

bool RealHost::hasFloatingPointUnit() const { return processorHasFpu(); }

std::vector<MountedVolume> RealHost::mountedVolumes() const {
    std::vector<MountedVolume> mounted;
    for (const QStorageInfo& info : QStorageInfo::mountedVolumes()) {
        MountedVolume volume;
        volume.root = info.rootPath().toStdString();
        volume.label = info.name().toStdString();
        volume.device = info.device().toStdString();
        volume.fileSystem = info.fileSystemType().toStdString();
        volume.ready = info.isReady();
        mounted.push_back(std::move(volume));
    }
    return userVolumes(std::move(mounted), setting("USER").value_or(""));
}

std::filesystem::path RealHost::workingFolder() const {
    std::error_code ec;
    auto here = std::filesystem::current_path(ec);
    return ec ? std::filesystem::path("/") : here;
}

std::optional<std::filesystem::path> RealHost::accountHomeFolder() const {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
    passwd entry{};
    passwd* found = nullptr;
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (!found || !found->pw_dir || found->pw_dir[0] != '/') return std::nullopt;
    return std::filesystem::path(found->pw_dir).lexically_normal();
}

MessageAnswer RealHost::messageBox(const MessageBoxRequest& request) {
    MessageBoxWindow box(request, activeScreen());
    // A title bar with the close button only, as the classic box had.
    decorate(box, WindowDecorations{.systemMenu = true, .minimizeBox = false, .maximizeBox = false, .resizable = false});
    box.place(frameMargins(box));
    return box.ask();
}

std::optional<std::filesystem::path> RealHost::findProgram(const std::string& name) const {
    const QString found = QStandardPaths::findExecutable(QString::fromStdString(name));
    if (found.isEmpty()) return std::nullopt;
    return std::filesystem::path(found.toStdString());
}

Status RealHost::launch(const std::string& program, const std::vector<std::string>& arguments) {
    QProcess process;
    process.setProgram(QString::fromStdString(program));
    QStringList args;
    for (const auto& a : arguments) args << QString::fromStdString(a);
    process.setArguments(args);
    qint64 pid = 0;
    if (!process.startDetached(&pid)) return makeError(program + ": " + process.errorString().toStdString());
    return {};
}

namespace {
// Whether an X window was made by this connection: the server gives each
// client its own range of resource ids.
bool ownedByUs(xcb_connection_t* c, xcb_window_t window) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    return window != XCB_NONE && (window & ~setup->resource_id_mask) == setup->resource_id_base;
}

xcb_window_t clipboardOwner(xcb_connection_t* c) {
    auto cookie = xcb_get_selection_owner(c, atom(c, "CLIPBOARD"));
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> reply(
        xcb_get_selection_owner_reply(c, cookie, nullptr), &std::free);
    return reply ? reply->owner : XCB_NONE;
}
}  // namespace

Status RealHost::clearClipboard() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return makeError("there is no clipboard");
    clipboard->clear();
    // On X the clipboard is whoever owns the CLIPBOARD selection; Qt gives
    // it up with the time of the last event it saw, which the server refuses
    // when another program took the selection later.
    if (xcb_connection_t* c = xcbConnection()) {
        if (clipboardOwner(c) != XCB_NONE) return makeError("another program holds the clipboard");
        return {};
    }
    const QMimeData* left = clipboard->mimeData();
    if (left && !left->formats().isEmpty()) return makeError("the clipboard could not be emptied");
    return {};
}

Status RealHost::putClipboardImage(const QImage& image) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return makeError("there is no clipboard");
    if (image.isNull()) return makeError("there is no picture to put on the clipboard");
    clipboard->setImage(image);
    if (xcb_connection_t* c = xcbConnection()) {
        // Qt believes it owns the selection even when the server refused.
        if (!ownedByUs(c, clipboardOwner(c))) return makeError("the clipboard could not be taken from another program");
        return {};
    }
    const QMimeData* held = clipboard->mimeData();
    if (!held || !held->hasImage()) return makeError("the clipboard did not take the picture");
    return {};
}

// The application object when it has screens (`--restore` runs on a
// QCoreApplication, which qGuiApp would take for one).
static QGuiApplication* guiApplication() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()); }

// Sets the last wallpaper again, a moment after the screens stop changing
// (a change of mode comes as several notices), through the same adapter.
class ScreenWatch : public QObject {
public:
    explicit ScreenWatch(wallpaper::Adapter& adapter) : QObject(guiApplication()), adapter_(adapter) {
        settle_.setSingleShot(true);
        settle_.setInterval(300);
        connect(&settle_, &QTimer::timeout, this, [this] { setAgain(); });
        connect(guiApplication(), &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
            watch(screen);
            settle_.start();
        });
        connect(guiApplication(), &QGuiApplication::screenRemoved, this, [this] { settle_.start(); });
        for (QScreen* screen : QGuiApplication::screens()) watch(screen);
    }
    // The request to set again, or none.
    void follow(std::optional<WallpaperRequest> request) {
        if (request) request->keepAtLogin = false;
        request_ = std::move(request);
    }

private:
    void watch(QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, this, [this] { settle_.start(); });
    }
    void setAgain() {
        if (!request_) return;
        if (const Status again = adapter_.apply(*request_); !again.ok())
            qWarning("kestrelle: the wallpaper could not be composed for the changed screen: %s",
                     again.error().message.c_str());
    }

    wallpaper::Adapter& adapter_;
    QTimer settle_;
    std::optional<WallpaperRequest> request_;
};

void RealHost::followScreenChanges(const WallpaperRequest& request) {
    const bool follow = guiApplication() && wallpaper_->composedForTheScreen(request);
    ScreenWatch* watch = screenWatch_.data();
    if (!watch && !follow) return;
    if (!watch) {
        watch = new ScreenWatch(*wallpaper_);
        screenWatch_ = watch;
    }
    watch->follow(follow ? std::optional<WallpaperRequest>(request) : std::nullopt);
}

Status RealHost::setDesktopWallpaper(const WallpaperRequest& request) {
    if (!wallpaper_) return {};
    Status applied = wallpaper_->apply(request);
    if (applied.ok()) followScreenChanges(request);
    if (!applied.ok() || !request.keepAtLogin || wallpaper_->remembersWallpaper()) return applied;
    // The desktop shows the picture now, so the change stands either way; a
    // login entry that cannot be written only means it will not come back.
    const Status entry = autostart::install(*this, QCoreApplication::applicationFilePath().toStdString());
    if (!entry.ok())
        qWarning("kestrelle: the wallpaper will not be set again at the next login: %s",
                 entry.error().message.c_str());
    return applied;
}

std::vector<QRect> RealHost::monitors() const {
    std::vector<QRect> rects;
    if (!guiApplication()) return rects;
    for (const QScreen* screen : QGuiApplication::screens()) {
        // Qt speaks device-independent pixels; the desktop shows device ones.
        const qreal ratio = screen->devicePixelRatio();
        const QRect g = screen->geometry();
        rects.emplace_back(qRound(g.x() * ratio), qRound(g.y() * ratio), qRound(g.width() * ratio),
                           qRound(g.height() * ratio));
    }
    return rects;
}

void RealHost::setTopmost(QWidget& window, bool topmost) {
    // Through the QWindow, so the same X window changes its state
    // (_NET_WM_STATE_ABOVE) instead of being recreated.
    window.winId();
    if (QWindow* handle = window.windowHandle()) handle->setFlag(Qt::WindowStaysOnTopHint, topmost);
}

void RealHost::decorate(QWidget& window, const WindowDecorations& d) {
    xcb_connection_t* c = xcbConnection();
    if (!c || !window.isWindow()) return;
    // Qt asks for a title bar without buttons by leaving the decorations to
    // the window manager, which then draws its usual buttons; the Motif
    // hints below name every part.
    enum : std::uint32_t {
        kFunctions = 1, kDecorations = 2,
        kFuncResize = 2, kFuncMove = 4, kFuncMinimize = 8, kFuncMaximize = 16, kFuncClose = 32,
        kDecorBorder = 2, kDecorResize = 4, kDecorTitle = 8, kDecorMenu = 16, kDecorMinimize = 32, kDecorMaximize = 64,
    };
    std::uint32_t hints[5] = {kFunctions | kDecorations, kFuncMove, kDecorBorder | kDecorTitle, 0, 0};
    if (d.resizable) {
        hints[1] |= kFuncResize;
        hints[2] |= kDecorResize;
    }
    if (d.systemMenu) {
        hints[1] |= kFuncClose;
        hints[2] |= kDecorMenu;
    }
    if (d.minimizeBox) {
        hints[1] |= kFuncMinimize;
        hints[2] |= kDecorMinimize;
    }
    if (d.maximizeBox) {
        hints[1] |= kFuncMaximize;
        hints[2] |= kDecorMaximize;
    }
    const xcb_atom_t motif = atom(c, "_MOTIF_WM_HINTS");
    const auto id = static_cast<xcb_window_t>(window.winId());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, motif, motif, 32, 5, hints);
    xcb_flush(c);
}

QMargins RealHost::frameMargins(QWidget& window) const {
    if (!window.isWindow()) return {};
    if (window.isVisible() && window.windowHandle()) {
        const QMargins m = window.windowHandle()->frameMargins();
        if (!m.isNull()) return m;
    }
    const QVariant cached = window.property("kestrelle.frame");
    if (cached.isValid()) {
        const QRect r = cached.toRect();
        return QMargins(r.left(), r.top(), r.width(), r.height());
    }
    if (!xcbConnection()) return {};
    const auto m = requestFrameExtents(window);
    if (!m) return window.isVisible() && window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
    window.setProperty("kestrelle.frame", QRect(m->left(), m->top(), m->right(), m->bottom()));
    return *m;
}

namespace {
// The active X window as the server knows it: _NET_ACTIVE_WINDOW where a
// window manager keeps it, else the input focus.
xcb_window_t readActiveWindow(xcb_connection_t* c) {
    const auto net = property32(c, xcbRoot(c), atom(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    if (!net.empty()) return net[0];
    auto cookie = xcb_get_input_focus(c);
    std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> reply(
        xcb_get_input_focus_reply(c, cookie, nullptr), &std::free);
    return reply ? reply->focus : XCB_NONE;
}

// Whether the active X window is another application's: not one of the
// program's, and not the moment when nobody's is (no window, the root, or
// the focus following the pointer, as when a menu or a box closes).
bool anotherApplications(xcb_connection_t* c, xcb_window_t active) {
    if (active == XCB_NONE || active == XCB_INPUT_FOCUS_POINTER_ROOT || active == xcbRoot(c)) return false;
    return !ownedByUs(c, active);
}
}  // namespace

// Keeps the active window current from the X server's events: a change of
// _NET_ACTIVE_WINDOW on the root window, or a change of the input focus on
// one of the program's windows (without a window manager). The server is
// asked as each such event is handled, not when the activation check next
// asks: by then the user may be back, and a window of another application
// that was active in between is remembered until the check has asked.
class ActiveWindowWatch : public QAbstractNativeEventFilter {
public:
    explicit ActiveWindowWatch(xcb_connection_t* c) : c_(c), netActive_(atom(c, "_NET_ACTIVE_WINDOW")) {
        // The root's PropertyNotify events, added to what Qt already asks.
        const xcb_window_t root = xcbRoot(c);
        auto cookie = xcb_get_window_attributes(c, root);
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> reply(
            xcb_get_window_attributes_reply(c, cookie, nullptr), &std::free);
        const std::uint32_t mask = (reply ? reply->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c);
        QCoreApplication::instance()->installNativeEventFilter(this);
        QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, &context_, [this] { changed(); });
    }
    ~ActiveWindowWatch() override {
        if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    xcb_window_t active() {
        if (stale_) read();
        return active_;
    }
    // Whether another application's window is active, or has been since the
    // last time this was asked.
    bool otherApplicationSinceAsked() {
        if (stale_) read();
        const bool was = otherSinceAsked_ || anotherApplications(c_, active_);
        otherSinceAsked_ = false;
        return was;
    }
    void tell(std::function<void()> changed) { tell_ = std::move(changed); }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7f) {
        case XCB_PROPERTY_NOTIFY:
            if (reinterpret_cast<const xcb_property_notify_event_t*>(event)->atom == netActive_) changed();
            break;
        case XCB_FOCUS_IN:
        case XCB_FOCUS_OUT: changed(); break;
        default: break;
        }
        return false;
    }

private:
    void read() {
        active_ = readActiveWindow(c_);
        stale_ = false;
    }
    // Only a change counts as a leave: another application's window that
    // was active before the program's first showed is not one.
    void changed() {
        read();
        if (anotherApplications(c_, active_)) otherSinceAsked_ = true;
        if (tell_) tell_();
    }
    xcb_connection_t* c_;
    xcb_atom_t netActive_;
    xcb_window_t active_ = XCB_NONE;
    bool stale_ = true;
    bool otherSinceAsked_ = false;
    std::function<void()> tell_;
    QObject context_;  // the connections end with the watch
};

QWidget* RealHost::activeWindow() const {
    xcb_connection_t* c = xcbConnection();
    if (!c) return QApplication::activeWindow();
    // Qt notices leaving the program late on purpose; the X server knows at once.
    const xcb_window_t active = activeWatch_ ? activeWatch_->active() : readActiveWindow(c);
    if (active == XCB_NONE) return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->internalWinId() == active) return w;
    }
    return nullptr;
}

RealHost::~RealHost() { delete screenWatch_.data(); }

bool RealHost::otherApplicationActive() const {
    xcb_connection_t* c = xcbConnection();
    if (!c) return QApplication::activeWindow() == nullptr;
    return anotherApplications(c, activeWatch_ ? activeWatch_->active() : readActiveWindow(c));
}

bool RealHost::otherApplicationActiveSinceAsked() {
    if (!xcbConnection() || !activeWatch_) return otherApplicationActive();
    return activeWatch_->otherApplicationSinceAsked();
}

bool RealHost::watchActiveWindow(std::function<void()> changed) {
    if (!qGuiApp) return false;
    if (xcb_connection_t* c = xcbConnection()) {
        if (!activeWatch_) activeWatch_ = std::make_unique<ActiveWindowWatch>(c);
        activeWatch_->tell(std::move(changed));
        return true;
    }
    // Elsewhere Qt's own notion of the active window is what activeWindow()
    // reads, and Qt says when it changes.
    watchContext_ = std::make_unique<QObject>();
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, watchContext_.get(), [changed] { changed(); });
    return true;
}

bool RealHost::watchMounts(std::function<void()> changed) {
    if (!QCoreApplication::instance()) return false;
    mountWatch_ = std::make_unique<MountWatch>(std::move(changed));
    return mountWatch_->watching();
}

void RealHost::endProgram() {
    for (QWidget* w : QApplication::topLevelWidgets()) w->hide();
    // Leaves every event loop, nested ones (a message box) included.
    QCoreApplication::exit(0);
}

}  // namespace kestrelle
