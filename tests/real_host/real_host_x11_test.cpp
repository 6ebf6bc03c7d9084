// SPDX-License-Identifier: GPL-3.0-or-later
// The real host against a real X server with a window manager: a private
// Xvfb and openbox started by this program before Qt connects to them.
// Window stacking shows in the window manager's state, the active window is
// read from the X server, and the frame a window will get is known before it
// is mapped; the clipboard is the one other programs paste from. Skips when
// Xvfb or openbox is missing.

#include "platform/real_host/real_host.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QStandardPaths>
#include <QWidget>
#include <QThread>
#include <QWindow>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Xlib (through the X test main) last: its macros clash with Qt's headers.
#include "tests/support/x_test_main.h"

namespace {

xcb_connection_t* connection() {
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_atom_t atom(const char* name) {
    auto cookie = xcb_intern_atom(connection(), 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection(), cookie, nullptr), &std::free);
    return reply ? reply->atom : XCB_NONE;
}

std::vector<std::uint32_t> property(xcb_window_t window, const char* name) {
    auto cookie = xcb_get_property(connection(), 0, window, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 64);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection(), cookie, nullptr), &std::free);
    std::vector<std::uint32_t> values;
    if (!reply || reply->format != 32) return values;
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    values.assign(data, data + xcb_get_property_value_length(reply.get()) / 4);
    return values;
}

// Waits, letting Qt run, until the condition holds or two seconds pass.
template <class Condition>
bool waitFor(Condition condition) {
    // Generous: a loaded machine (a sanitizer build beside a parallel
    // compile) can take seconds to map a window.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 15000) {
        if (condition()) return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return condition();
}

class RealHostOnX : public ::testing::Test {
protected:
    void SetUp() override {
        if (!kestrelle::testing::xTestsCanRun()) GTEST_SKIP() << kestrelle::testing::xTestsSkipReason();
    }
    kestrelle::RealHost host;
};

TEST_F(RealHostOnX, TopmostChangesTheWindowManagersStateOfTheSameWindow) {
    QWidget window;
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(waitFor([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t above = atom("_NET_WM_STATE_ABOVE");
    auto hasAbove = [&] {
        const auto state = property(id, "_NET_WM_STATE");
        return std::find(state.begin(), state.end(), above) != state.end();
    };
    EXPECT_FALSE(hasAbove());
    kestrelle::Status ordered = host.setTopmost(window, true);
    EXPECT_TRUE(ordered.ok()) << ordered.error().message;
    EXPECT_TRUE(waitFor(hasAbove)) << "_NET_WM_STATE_ABOVE not set";
    EXPECT_EQ(static_cast<xcb_window_t>(window.winId()), id) << "the window was recreated";
    ordered = host.setTopmost(window, false);
    EXPECT_TRUE(ordered.ok()) << ordered.error().message;
    EXPECT_TRUE(waitFor([&] { return !hasAbove(); })) << "_NET_WM_STATE_ABOVE not cleared";
}

// The root's _NET_SUPPORTED taken away for a while, as on a server with no
// window manager (or one without the state), and put back as it was.
class WithoutWindowManagerFeatures {
public:
    WithoutWindowManagerFeatures() {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
        root_ = root;
        saved_ = property(root, "_NET_SUPPORTED");
        xcb_delete_property(connection(), root, atom("_NET_SUPPORTED"));
        xcb_flush(connection());
    }
    ~WithoutWindowManagerFeatures() {
        xcb_change_property(connection(), XCB_PROP_MODE_REPLACE, root_, atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 32,
                            static_cast<std::uint32_t>(saved_.size()), saved_.data());
        xcb_flush(connection());
    }
    WithoutWindowManagerFeatures(const WithoutWindowManagerFeatures&) = delete;
    WithoutWindowManagerFeatures& operator=(const WithoutWindowManagerFeatures&) = delete;
    bool held() const { return !saved_.empty(); }

private:
    xcb_window_t root_ = XCB_NONE;
    std::vector<std::uint32_t> saved_;
};

// What stacking and frame requests say when they cannot be met: a window
// that is not a top-level one is an error, and a window manager that keeps
// no window above the others leaves the request marked but says so.
TEST_F(RealHostOnX, StackingAndFrameRequestsThatCannotBeMetSaySo) {
    QWidget window;
    QWidget child(&window);
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(waitFor([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
    EXPECT_EQ(host.setTopmost(child, true).error().kind, kestrelle::ErrorKind::Failed);
    EXPECT_EQ(host.decorate(child, kestrelle::WindowDecorations{}).error().kind, kestrelle::ErrorKind::Failed);

    const WithoutWindowManagerFeatures without;
    ASSERT_TRUE(without.held()) << "openbox names no features";
    const kestrelle::Status ordered = host.setTopmost(window, true);
    ASSERT_FALSE(ordered.ok());
    EXPECT_EQ(ordered.error().kind, kestrelle::ErrorKind::Unsupported) << ordered.error().message;
    EXPECT_TRUE(window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint)) << "the window is not marked";
}

TEST_F(RealHostOnX, ActiveWindowFollowsTheXServer) {
    QWidget window;
    window.resize(200, 100);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(waitFor([&] { return host.activeWindow() == &window; })) << "our window never became active";

    // Another client's window takes the focus: at once there is no active
    // window of ours, whatever Qt has noticed yet.
    QProcess other;
    other.setProgram(QStringLiteral("xmessage"));
    other.setArguments({QStringLiteral("-name"), QStringLiteral("other"), QStringLiteral("another application")});
    other.start();
    if (!other.waitForStarted(3000)) GTEST_SKIP() << "xmessage is not installed";
    const bool left = waitFor([&] { return host.activeWindow() == nullptr; });
    other.kill();
    other.waitForFinished(3000);
    EXPECT_TRUE(left) << "the active window did not leave the program";
}

TEST_F(RealHostOnX, TheActiveWindowIsKeptFromTheServersEventsAndChangesAreTold) {
    QWidget window;
    window.resize(200, 100);
    int told = 0;
    ASSERT_TRUE(host.watchActiveWindow([&] { ++told; }));
    window.show();
    window.activateWindow();
    ASSERT_TRUE(waitFor([&] { return told > 0 && host.activeWindow() == &window; }))
        << "our window's becoming active was not seen or not told (" << told << " told)";

    // The window manager's last word on the activation may come a little
    // later; once it has been quiet for a while, idle is told nothing and
    // the answer stays.
    auto quietFor = [&](int ms) {
        const int before = told;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return told == before;
    };
    for (int tries = 0; tries < 10 && !quietFor(200); ++tries) {
    }
    const int idle = told;
    quietFor(500);
    EXPECT_EQ(told, idle) << "told of a change while nothing changed";
    EXPECT_EQ(host.activeWindow(), &window);

    QProcess other;
    other.setProgram(QStringLiteral("xmessage"));
    other.setArguments({QStringLiteral("-name"), QStringLiteral("other"), QStringLiteral("another application")});
    other.start();
    if (!other.waitForStarted(3000)) GTEST_SKIP() << "xmessage is not installed";
    const bool left = waitFor([&] { return told > idle && host.activeWindow() == nullptr; });
    other.kill();
    other.waitForFinished(3000);
    EXPECT_TRUE(left) << "leaving for another application was not seen";
}

TEST_F(RealHostOnX, ALeaveSeenInTheServersEventsIsRememberedUntilAsked) {
    QWidget window;
    window.resize(200, 100);
    ASSERT_TRUE(host.watchActiveWindow([] {}));
    window.show();
    window.activateWindow();
    ASSERT_TRUE(waitFor([&] { return host.activeWindow() == &window; })) << "our window never became active";
    EXPECT_FALSE(host.otherApplicationActiveSinceAsked()) << "the program has not been left yet";

    // Another application's window is active for a while, and nobody asks
    // until the window manager has given the focus back to ours.
    QProcess other;
    other.setProgram(QStringLiteral("xmessage"));
    other.setArguments({QStringLiteral("-name"), QStringLiteral("other"), QStringLiteral("another application")});
    other.start();
    if (!other.waitForStarted(3000)) GTEST_SKIP() << "xmessage is not installed";
    const bool left = waitFor([&] { return host.otherApplicationActive(); });
    other.kill();
    other.waitForFinished(3000);
    ASSERT_TRUE(left) << "leaving for another application was not seen";
    ASSERT_TRUE(waitFor([&] { return host.activeWindow() == &window; })) << "the focus did not come back";

    EXPECT_FALSE(host.otherApplicationActive());
    EXPECT_TRUE(host.otherApplicationActiveSinceAsked()) << "the leave was forgotten once the window was back";
    EXPECT_FALSE(host.otherApplicationActiveSinceAsked()) << "asked again, with nothing new since";
}

TEST_F(RealHostOnX, FrameIsKnownBeforeTheWindowIsMapped) {
    QWidget window;
    window.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    window.resize(200, 100);
    const QMargins predicted = host.frameMargins(window);
    EXPECT_GT(predicted.top(), 0) << "no title bar predicted";
    window.show();
    ASSERT_TRUE(waitFor([&] { return !window.windowHandle()->frameMargins().isNull(); }));
    EXPECT_EQ(predicted, window.windowHandle()->frameMargins());
}

// The box as the window manager shows it: centred at its final size,
// frame included, on the screen, and wholly on it however long its text.
TEST_F(RealHostOnX, AMessageBoxIsCentredAtItsFinalSizeAndWhollyOnTheScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (const std::string& text : {std::string("Can't load that picture."),
                                    "Error reading drive d: [" + std::string(3000, 'x') + "]"}) {
        SCOPED_TRACE(text.substr(0, 30));
        QRect outer;
        const auto settled = [&](const QRect& r) {
            return screen.contains(r) && std::abs(r.center().x() - screen.center().x()) <= 1 &&
                   std::abs(r.center().y() - screen.center().y()) <= 1;
        };
        QTimer::singleShot(0, [&] {
            QWidget* box = nullptr;
            const bool framed = waitFor([&] {
                box = QApplication::activeModalWidget();
                return box && box->isVisible() && box->windowHandle() &&
                       !box->windowHandle()->frameMargins().isNull();
            });
            if (framed) {
                // The window manager may move it once more as it maps it:
                // wait for the place it settles at, keeping the last seen.
                waitFor([&] {
                    outer = box->frameGeometry();
                    return settled(outer);
                });
            }
            if (box) {
                for (QPushButton* b : box->findChildren<QPushButton*>()) b->click();
            }
        });
        kestrelle::MessageBoxRequest request;
        request.text = text;
        request.caption = "Kestrelle Changer 4.0";
        EXPECT_EQ(host.messageBox(request), kestrelle::MessageAnswer::Ok);
        ASSERT_TRUE(outer.isValid()) << "the box never showed framed";
        EXPECT_TRUE(screen.contains(outer)) << "outer " << outer.x() << "," << outer.y() << " " << outer.width()
                                            << "x" << outer.height();
        EXPECT_LE(std::abs(outer.center().x() - screen.center().x()), 1) << outer.x() << " wide " << outer.width();
        EXPECT_LE(std::abs(outer.center().y() - screen.center().y()), 1) << outer.y() << " high " << outer.height();
    }
}

TEST_F(RealHostOnX, DecorationsNameEveryFramePart) {
    QWidget window;
    const kestrelle::Status decorated = host.decorate(window, kestrelle::WindowDecorations{false, false, false, false});
    ASSERT_TRUE(decorated.ok()) << decorated.error().message;
    const auto hints = property(static_cast<xcb_window_t>(window.winId()), "_MOTIF_WM_HINTS");
    ASSERT_EQ(hints.size(), 5u);
    EXPECT_EQ(hints[0], 3u) << "functions and decorations both given";
    EXPECT_EQ(hints[1], 4u) << "move only";
    EXPECT_EQ(hints[2], 2u | 8u) << "border and title only";
}

// Runs a program to its end while Qt goes on serving the clipboard (the
// other program asks us for the data while it runs); its standard output.
struct ProgramRun {
    int exitCode = -1;
    QByteArray out;
};
ProgramRun runBeside(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    ProgramRun run;
    if (!p.waitForStarted(3000)) return run;
    QElapsedTimer timer;
    timer.start();
    while (p.state() != QProcess::NotRunning && timer.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        p.waitForFinished(5);
    }
    run.out = p.readAllStandardOutput();
    run.exitCode = p.state() == QProcess::NotRunning && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(3000);
    }
    return run;
}

ProgramRun readClipboard(const char* type) {
    return runBeside(QStringLiteral("xclip"),
                     {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                      QString::fromLatin1(type), QStringLiteral("-o")});
}

// Gives Qt a fresh server time, as a user's click would: the clipboard is
// taken and given up with the time of the last event Qt saw.
// Sees the property change that freshServerTime() makes on its window.
class PropertyChangeSeen : public QAbstractNativeEventFilter {
public:
    PropertyChangeSeen(xcb_window_t window, xcb_atom_t property) : window_(window), property_(property) {}
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override {
        (void)result;
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
        const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (change->window == window_ && change->atom == property_) seen = true;
        return false;  // Qt still takes the event's time, which is the point
    }
    bool seen = false;

private:
    xcb_window_t window_;
    xcb_atom_t property_;
};

// Qt takes and gives up the clipboard with the time of the last X event it
// handled; after another program took the clipboard, that time must be
// later than the other program's. A property change on our own window gives
// Qt an event with the server's current time; wait until Qt has handled it.
void freshServerTime(QWidget& window) {
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t property = atom("_KESTRELLE_TEST_TIME");
    PropertyChangeSeen filter(id, property);
    qApp->installNativeEventFilter(&filter);
    const std::uint32_t value = 1;
    xcb_change_property(connection(), XCB_PROP_MODE_REPLACE, id, property, XCB_ATOM_CARDINAL, 32, 1, &value);
    xcb_flush(connection());
    const bool seen = waitFor([&] { return filter.seen; });
    qApp->removeNativeEventFilter(&filter);
    ASSERT_TRUE(seen) << "the property change on our own window never came back from the server";
}

QImage oddPicture() {
    QImage image(37, 23, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x * 7, y * 11, (x * y) % 256));
    return image;
}

TEST_F(RealHostOnX, AnotherProgramPastesThePicturesPixels) {
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty()) GTEST_SKIP() << "xclip is not installed";
    QWidget window;
    window.show();
    ASSERT_TRUE(waitFor([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
    freshServerTime(window);
    ASSERT_TRUE(host.clearClipboard().ok());
    const kestrelle::Status put = host.putClipboardImage(oddPicture());
    ASSERT_TRUE(put.ok()) << put.error().message;
    for (const char* type : {"image/png", "image/bmp"}) {
        const ProgramRun run = readClipboard(type);
        ASSERT_EQ(run.exitCode, 0) << type;
        const QImage pasted = QImage::fromData(run.out).convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(pasted, oddPicture()) << type << ": not the same pixels";
    }
}

TEST_F(RealHostOnX, EmptyingTheClipboardEmptiesItForEveryProgram) {
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty()) GTEST_SKIP() << "xclip is not installed";
    QWidget window;
    window.show();
    ASSERT_TRUE(waitFor([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));

    // Ours first, then another program's: both go.
    freshServerTime(window);
    ASSERT_TRUE(host.putClipboardImage(oddPicture()).ok());
    freshServerTime(window);
    kestrelle::Status cleared = host.clearClipboard();
    EXPECT_TRUE(cleared.ok()) << cleared.error().message;
    EXPECT_NE(readClipboard("TARGETS").exitCode, 0) << "our picture is still on the clipboard";

    QProcess other;
    other.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                          QStringLiteral("-quiet"), QStringLiteral("-i")});
    ASSERT_TRUE(other.waitForStarted(3000));
    other.write("another program's text");
    other.closeWriteChannel();
    ASSERT_TRUE(waitFor([] { return readClipboard("UTF8_STRING").out == "another program's text"; }));
    freshServerTime(window);
    cleared = host.clearClipboard();
    EXPECT_TRUE(cleared.ok()) << cleared.error().message;
    EXPECT_NE(readClipboard("UTF8_STRING").exitCode, 0) << "the other program's text is still on the clipboard";
    // It was told: it serves the clipboard until it loses it.
    EXPECT_TRUE(waitFor([&] { return other.state() == QProcess::NotRunning; }))
        << "the other program never lost the clipboard";
    if (other.state() != QProcess::NotRunning) {
        other.kill();
        other.waitForFinished(3000);
    }
}

}  // namespace

int main(int argc, char** argv) {
    return kestrelle::testing::runXTests(argc, argv, {.tools = {}, .windowManager = true});
}
