// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/real_host/real_host.h"

#include "platform/autostart/autostart_entry.h"
#include "platform/files/volumes.h"
#include "platform/real_host/message_box_window.h"
#include "platform/real_host/mount_watch.h"
#include "platform/real_host/window_manager.h"
#include "platform/wallpaper/adapter.h"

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

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <system_error>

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

}  // namespace

RealHost::RealHost() : wallpaper_(wallpaper::chooseForSession(*this)) {}

x11::WindowManager* RealHost::windowManager() const {
    xcb_connection_t* c = x11::qtConnection();
    if (!c) return nullptr;
    // Made once Qt is on X (the host is set before the display opens), and
    // made again, with the watch that stands on it, for another connection.
    if (!windowManager_ || windowManager_->connection() != c) {
        activeWatch_.reset();
        windowManager_ = std::make_unique<x11::WindowManager>(c);
    }
    return windowManager_.get();
}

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
    // A title bar with the close button only, as the classic box had; a
    // window manager that cannot be asked gives the box its usual frame.
    (void)decorate(box, WindowDecorations{.systemMenu = true, .minimizeBox = false, .maximizeBox = false, .resizable = false});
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

Status RealHost::clearClipboard() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return makeError("there is no clipboard");
    clipboard->clear();
    // On X the clipboard is whoever owns the CLIPBOARD selection; Qt gives
    // it up with the time of the last event it saw, which the server refuses
    // when another program took the selection later.
    if (x11::WindowManager* wm = windowManager()) {
        if (wm->clipboardOwner() != XCB_NONE) return makeError("another program holds the clipboard");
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
    if (x11::WindowManager* wm = windowManager()) {
        // Qt believes it owns the selection even when the server refused.
        if (!wm->ownedByUs(wm->clipboardOwner())) return makeError("the clipboard could not be taken from another program");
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
    // login entry that cannot be written means it will not come back, which
    // the user is told.
    const Status entry = autostart::install(*this, QCoreApplication::applicationFilePath().toStdString());
    if (!entry.ok())
        return makeIncomplete("The wallpaper is set, but it will not come back at the next login: " +
                              entry.error().message + ".");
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

Status RealHost::setTopmost(QWidget& window, bool topmost) {
    if (!window.isWindow()) return makeError("only a top-level window has a place in the window order");
    // Through the QWindow, so the same X window changes its state
    // (_NET_WM_STATE_ABOVE) instead of being recreated.
    window.winId();
    QWindow* handle = window.windowHandle();
    if (!handle) return makeError("the window has no window of the window system");
    handle->setFlag(Qt::WindowStaysOnTopHint, topmost);
    // On X the window manager keeps the order, where it knows the state.
    if (x11::WindowManager* wm = windowManager(); wm && !wm->supports("_NET_WM_STATE_ABOVE"))
        return makeUnsupported("the window manager keeps no window above the others");
    return {};
}

Status RealHost::decorate(QWidget& window, const WindowDecorations& d) {
    if (!window.isWindow()) return makeError("only a top-level window has a frame");
    x11::WindowManager* wm = windowManager();
    if (!wm) return makeUnsupported("the window's frame parts can be asked for only on X");
    return wm->setFrameParts(static_cast<xcb_window_t>(window.winId()), d);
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
    x11::WindowManager* wm = windowManager();
    if (!wm) return {};
    const auto m = wm->supports("_NET_REQUEST_FRAME_EXTENTS")
                       ? wm->requestFrameExtents(static_cast<xcb_window_t>(window.winId()))
                       : std::nullopt;
    if (!m) return window.isVisible() && window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
    window.setProperty("kestrelle.frame", QRect(m->left(), m->top(), m->right(), m->bottom()));
    return *m;
}

QWidget* RealHost::activeWindow() const {
    x11::WindowManager* wm = windowManager();
    if (!wm) return QApplication::activeWindow();
    // Qt notices leaving the program late on purpose; the X server knows at once.
    const xcb_window_t active = activeWatch_ ? activeWatch_->active() : wm->activeWindow();
    if (active == XCB_NONE) return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->internalWinId() == active) return w;
    }
    return nullptr;
}

RealHost::~RealHost() { delete screenWatch_.data(); }

bool RealHost::otherApplicationActive() const {
    x11::WindowManager* wm = windowManager();
    if (!wm) return QApplication::activeWindow() == nullptr;
    return wm->anotherApplications(activeWatch_ ? activeWatch_->active() : wm->activeWindow());
}

bool RealHost::otherApplicationActiveSinceAsked() {
    if (!windowManager() || !activeWatch_) return otherApplicationActive();
    return activeWatch_->otherApplicationSinceAsked();
}

bool RealHost::watchActiveWindow(std::function<void()> changed) {
    if (!qGuiApp) return false;
    if (x11::WindowManager* wm = windowManager()) {
        if (!activeWatch_) activeWatch_ = std::make_unique<x11::ActiveWindowWatch>(*wm);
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
