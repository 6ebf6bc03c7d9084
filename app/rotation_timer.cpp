// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/rotation_timer.h"

#include "platform/autostart/autostart_entry.h"
#include "platform/common/atomic_file.h"
#include "platform/host/host.h"
#include "platform/kernel/windows_directory.h"
#include "platform/wallpaper/command_runner.h"

#include <QString>

#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

// Changes the wallpaper at intervals, either through a systemd user timer or through a process
// that sleeps in poll() and spawns "kestrelle --next". setUp() first stops and removes what was
// there, then writes and enables units if the user manager answers, or else writes a login entry
// and launches the process at once. run() is that process: it holds an abstract socket as its
// name, and stopRunning() ends it by connecting there, so both must derive the address from the
// same configuration folder. The bitmap's modification time carries the schedule from one process
// to the next.
extern char** environ;

namespace kestrelle {
namespace fs = std::filesystem;

// The last character is the unit and everything before it must be read as one number to its end,
// so "1.5h", "30 m" and "+5m" are refused, as are zero, negative and overflowing counts. "90s"
// gives 90 and "2h" gives 2 * 3600 = 7200.
std::optional<std::chrono::seconds> parseInterval(std::string_view text) {
    if (text.size() < 2) return std::nullopt;
    const char unit = text.back();
    const std::string_view digits = text.substr(0, text.size() - 1);
    long long count = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
    if (error != std::errc() || end != digits.data() + digits.size() || count <= 0) return std::nullopt;
    long long perUnit = 0;
    switch (unit) {
    case 's': perUnit = 1; break;
    case 'm': perUnit = 60; break;
    case 'h': perUnit = 3600; break;
    case 'd': perUnit = 86400; break;
    default: return std::nullopt;
    }
    constexpr long long kYear = 366LL * 86400;
    // Dividing the limit rather than multiplying the count keeps a huge count from overflowing
    // before it is refused. For 'd' the bound is 31622400 / 86400 = 366, so "366d" passes and
    // "367d" does not.
    if (count > kYear / perUnit) return std::nullopt;
    return std::chrono::seconds(count * perUnit);
}

namespace rotation {

namespace {

constexpr const char* kTimerName = "kestrelle-next.timer";
constexpr const char* kServiceName = "kestrelle-next.service";

// The name a running --rotate holds: an abstract socket, which the kernel
// lets go when the process ends, however it ends. It is the user's and the
// configuration folder's (where its login entry lives), so one runs for each.
sockaddr_un instanceAddress(const fs::path& config, socklen_t& length) {
    std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
    for (const char c : config.string()) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    // Sixteen digits and the NUL. However long the folder's path is, it adds a fixed length to the
    // name, which therefore fits sun_path.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = "kestrelle-rotate-" + std::to_string(::getuid()) + "-" + hex;
    // sun_path[0] stays NUL: the abstract namespace.
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    // An abstract name has no terminator: its length is what bind() and connect() are told.
    // Passing the size of the whole structure on one side only would name a different socket,
    // since the trailing zeros would count.
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return address;
}

// Goes two levels up from the login entry: for X/autostart/a.desktop that is X. An empty path
// means there is no such folder, and the three file functions below hand it on as empty.
fs::path configHome(const Host& host) {
    const fs::path entry = autostart::entryFile(host);
    return entry.empty() ? fs::path() : entry.parent_path().parent_path();
}

// A file that cannot be opened reads as empty text. None of the texts written here is empty, so
// writeText() then goes on to replace the file.
std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

Status writeText(const fs::path& file, const std::string& text) {
    std::error_code ec;
    if (fs::is_regular_file(file, ec) && readText(file) == text) return Status::success();
    fs::create_directories(file.parent_path(), ec);
    if (ec) return makeError("can't create the folder " + file.parent_path().string() + ": " + ec.message());
    if (Status written = replaceFile(file, text); !written)
        return makeError("can't write " + file.string() + ": " + written.error().message);
    return Status::success();
}

// A file that is already missing gives false, not an error, so callers can remove without looking
// first.
Result<bool> removeFile(const fs::path& file) {
    if (file.empty()) return false;
    std::error_code ec;
    const bool removed = fs::remove(file, ec);
    if (ec) return makeError("can't remove " + file.string() + ": " + ec.message());
    return removed;
}

// Whether a systemd user manager answers.
bool userManagerAnswers(wallpaper::CommandRunner& runner) {
    // A systemctl that cannot be run and one that exits with an error count alike: no manager,
    // which sends setUp() to the login entry.
    const auto answer = runner.run("systemctl", {"--user", "show", "--property=Version"});
    return answer && answer->exitCode == 0;
}

Status systemctl(wallpaper::CommandRunner& runner, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "--user");
    const auto done = wallpaper::runChecked(runner, "systemctl", arguments);
    if (!done) return done.error();
    return Status::success();
}

// An entry's text may not hold what the format cannot carry.
bool isUtf8(const std::string& text) {
    // Decoding replaces invalid bytes with U+FFFD, so broken text comes back from the round trip
    // changed and no longer compares equal.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUtf8().toStdString() == text;
}

}  // namespace

fs::path timerFile(const Host& host) {
    const fs::path config = configHome(host);
    return config.empty() ? config : config / "systemd/user" / kTimerName;
}

fs::path serviceFile(const Host& host) {
    const fs::path config = configHome(host);
    return config.empty() ? config : config / "systemd/user" / kServiceName;
}

fs::path autostartFile(const Host& host) {
    const fs::path config = configHome(host);
    return config.empty() ? config : config / "autostart/kestrelle-rotate.desktop";
}

std::string execStartArgument(std::string_view argument) {
    std::string quoted = "\"";
    for (const char c : argument) {
        switch (c) {
        case '\\': quoted += "\\\\"; break;
        case '"': quoted += "\\\""; break;
        // A raw line break would end the ExecStart= line in the middle of the argument, so control
        // characters are written as escapes. As a whole, 50% "x" becomes "50%% \"x\"".
        case '\n': quoted += "\\n"; break;
        case '\t': quoted += "\\t"; break;
        case '\r': quoted += "\\r"; break;
        case '%': quoted += "%%"; break;
        case '$': quoted += "$$"; break;
        default: quoted += c; break;
        }
    }
    return quoted + "\"";
}

std::string timerText(std::string_view interval) {
    const auto seconds = parseInterval(interval);
    // A short interval is kept to the second; a long one may be put off by up
    // to a minute, so that the system can wake once for several timers.
    const bool short_ = seconds && *seconds < std::chrono::minutes(10);
    std::string text;
    text += "[Unit]\n";
    text += "Description=Kestrelle: the next wallpaper every " + std::string(interval) + "\n";
    text += "\n[Timer]\n";
    // The first setting times the first change after the timer starts; the second repeats it from
    // the service's last start. On a fresh timer the second alone would have nothing to count
    // from. The interval goes in as typed, because s, m, h and d mean the same to systemd.
    text += "OnActiveSec=" + std::string(interval) + "\n";
    text += "OnUnitActiveSec=" + std::string(interval) + "\n";
    // So "9m" gets 1s, while "10m" already gets 1min.
    text += std::string("AccuracySec=") + (short_ ? "1s" : "1min") + "\n";
    text += "Unit=" + std::string(kServiceName) + "\n";
    text += "\n[Install]\n";
    text += "WantedBy=timers.target\n";
    return text;
}

std::string serviceText(const fs::path& program, const std::vector<std::string>& arguments) {
    std::string command = execStartArgument(program.string()) + " --next";
    for (const std::string& a : arguments) command += " " + execStartArgument(a);
    std::string text;
    text += "[Unit]\n";
    text += "Description=Kestrelle: the next wallpaper\n";
    text += "\n[Service]\n";
    // The unit counts as started only when the command has ended, and then goes inactive, ready
    // for the timer to start it again.
    text += "Type=oneshot\n";
    text += "ExecStart=" + command + "\n";
    return text;
}

std::string autostartText(std::string_view command, std::string_view interval,
                          const std::vector<std::string>& arguments) {
    std::string exec = autostart::execArgument(command) + " --rotate " + autostart::execArgument(interval);
    for (const std::string& a : arguments) exec += " " + autostart::execArgument(a);
    std::string text;
    text += "[Desktop Entry]\n";
    text += "Type=Application\n";
    text += "Name=Kestrelle wallpaper rotation\n";
    text += "Comment=Changes the wallpaper to the next picture every " + std::string(interval) + "\n";
    text += "Exec=" + exec + "\n";
    text += "Icon=kestrelle\n";
    text += "Terminal=false\n";
    text += "NoDisplay=true\n";
    return text;
}

// The connection itself is the message: run() takes any event on its listening socket as the
// request to end and never accepts or reads. Where no process holds the name, connect() fails and
// the result is false.
bool stopRunning(const Host& host) {
    socklen_t length = 0;
    const sockaddr_un address = instanceAddress(configHome(host), length);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool running = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    if (running) {
        // It ends when it has read the connection; wait for its close.
        char byte = 0;
        // The other side closes its listening socket on the way out, which drops the waiting
        // connection and ends this read. If a change is under way, that happens only after it has
        // finished. Returning earlier could let setUp() launch a new process while the old one
        // still holds the name.
        while (::read(fd, &byte, 1) < 0 && errno == EINTR) {
        }
    }
    ::close(fd);
    return running;
}

Result<Outcome> setUp(Host& host, wallpaper::CommandRunner& runner, const fs::path& program,
                      std::string_view interval, const std::vector<std::string>& arguments) {
    const bool off = interval == "off";
    if (!off && !parseInterval(interval))
        return makeError("the interval '" + std::string(interval) +
                         "' is not a number and a unit (30m, 2h, 1d; s for seconds), or off");
    const fs::path timer = timerFile(host), service = serviceFile(host), entry = autostartFile(host);
    // All three paths come from the same folder, so one check covers them.
    if (timer.empty()) return makeError("there is no folder for the timer: neither XDG_CONFIG_HOME nor HOME is set");
    for (const std::string& a : arguments)
        if (!isUtf8(a)) return makeError("the place " + a + " is not UTF-8 text, which the timer's files need");

    Outcome outcome;
    // Asked once, before anything is removed, so that taking the old units down and choosing the
    // new kind rest on the same answer.
    const bool manager = userManagerAnswers(runner);

    // What was set up before goes first, of either kind.
    if (stopRunning(host)) outcome.lines.push_back("Stopped the running kestrelle --rotate.");
    const auto entryRemoved = removeFile(entry);
    if (!entryRemoved) return entryRemoved.error();
    // Removals are reported only for "off"; otherwise the lines name what was written in their
    // place.
    if (*entryRemoved && off) outcome.lines.push_back("Removed " + entry.string() + ".");
    std::error_code ec;
    if (fs::exists(timer, ec) || fs::exists(service, ec)) {
        // This comes before the files go, since systemctl needs the unit file to disable it. The
        // result is ignored, so a timer that was never enabled does not keep the files from being
        // removed.
        if (manager) (void)systemctl(runner, {"disable", "--now", kTimerName});
        for (const fs::path& unit : {timer, service}) {
            const auto removed = removeFile(unit);
            if (!removed) return removed.error();
            if (*removed && off) outcome.lines.push_back("Removed " + unit.string() + ".");
        }
        // Makes the manager drop the units whose files have just gone.
        if (manager) (void)systemctl(runner, {"daemon-reload"});
    }
    if (off) {
        // No lines means that no process was stopped and no file removed.
        if (outcome.lines.empty()) outcome.lines.push_back("No rotation was set up.");
        else outcome.lines.push_back("The wallpaper no longer changes by itself.");
        return outcome;
    }

    if (manager) {
        // The order matters: both files must be in place before the reload, and the manager must
        // have read them before the timer is enabled and started. A failure on the way returns at
        // once and leaves the files written so far.
        if (Status written = writeText(service, serviceText(program, arguments)); !written) return written.error();
        if (Status written = writeText(timer, timerText(interval)); !written) return written.error();
        if (Status reloaded = systemctl(runner, {"daemon-reload"}); !reloaded) return reloaded.error();
        if (Status enabled = systemctl(runner, {"enable", "--now", kTimerName}); !enabled) return enabled.error();
        outcome.lines.push_back("Wrote " + timer.string() + " and " + service.string() + ".");
        outcome.lines.push_back("The wallpaper changes every " + std::string(interval) +
                                " (systemctl --user list-timers shows when next).");
        return outcome;
    }

    const std::string command = autostart::programCommand(host, program);
    if (!isUtf8(command))
        return makeError("the program's path " + command + " is not UTF-8 text, which a login entry needs");
    if (Status written = writeText(entry, autostartText(command, interval, arguments)); !written)
        return written.error();
    // The same words as on the entry's Exec line, so the process started now behaves like the one
    // the next login starts.
    std::vector<std::string> rotate = {"--rotate", std::string(interval)};
    rotate.insert(rotate.end(), arguments.begin(), arguments.end());
    outcome.lines.push_back("Wrote " + entry.string() + ": no systemd user manager answers, so each login starts "
                            "kestrelle --rotate.");
    // The name is free by now because stopRunning() waited for the old process; otherwise the new
    // one would find it taken and end at once.
    if (Status started = host.launch(program.string(), rotate); !started)
        return makeError("the login entry is written, but kestrelle --rotate cannot be started now: " +
                         started.error().message);
    outcome.lines.push_back("The wallpaper changes every " + std::string(interval) + ", from now on.");
    return outcome;
}

namespace {

// A connection to the session's display, which ends when the session does;
// -1 where there is none to watch.
struct SessionWatch {
    // When x is set, fd belongs to the xcb connection and must not be closed separately. When x is
    // null, fd is either -1 or a plain socket to the compositor that this object closes itself.
    xcb_connection_t* x = nullptr;
    int fd = -1;

    // Once WAYLAND_DISPLAY is set, DISPLAY is not tried, even if the compositor cannot be reached.
    // fd then stays -1 and run() goes on without watching the session.
    SessionWatch() {
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if (wayland && *wayland) {
            fs::path socketPath = wayland;
            if (socketPath.is_relative()) {
                const char* runtime = std::getenv("XDG_RUNTIME_DIR");
                if (!runtime || !*runtime) return;
                // "wayland-0" with a runtime folder of /run/user/1000 becomes
                // /run/user/1000/wayland-0; an absolute path is used as it is.
                socketPath = fs::path(runtime) / socketPath;
            }
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // The path needs room for its closing NUL, so one that fills sun_path exactly is
            // refused too.
            if (socketPath.native().size() >= sizeof address.sun_path) return;
            std::memcpy(address.sun_path, socketPath.c_str(), socketPath.native().size());
            fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            // The full size is fine here, unlike for the abstract name: a path in the file system
            // ends at its first NUL.
            if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
                ::close(fd);
                fd = -1;
            }
            return;
        }
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) return;
        x = xcb_connect(nullptr, nullptr);
        // xcb_connect() gives back an object even when it fails, so the error has to be asked for
        // and the object still released.
        if (xcb_connection_has_error(x)) {
            xcb_disconnect(x);
            x = nullptr;
            return;
        }
        fd = xcb_get_file_descriptor(x);
    }
    ~SessionWatch() {
        if (x) xcb_disconnect(x);
        else if (fd >= 0) ::close(fd);
    }
    SessionWatch(const SessionWatch&) = delete;
    SessionWatch& operator=(const SessionWatch&) = delete;

    // After the descriptor woke: whether the session has ended.
    bool ended() {
        // Reading the waiting events empties the descriptor, so the next poll() can sleep again;
        // it is also how xcb notices that the server has closed the connection.
        if (x) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(x)) std::free(event);
            return xcb_connection_has_error(x) != 0;
        }
        char buffer[256];
        // Zero bytes mean the compositor closed the connection. Data that did arrive is thrown
        // away, and EAGAIN or EINTR only mean there is nothing to read just now.
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR);
    }
};

// An empty path or a file that cannot be looked up gives the epoch, so in run() the first change
// is due at once.
std::chrono::system_clock::time_point modified(const fs::path& file) {
    struct stat info {};
    if (file.empty() || ::stat(file.c_str(), &info) != 0) return {};
    return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
}

void armAt(int timer, std::chrono::system_clock::time_point when) {
    const auto since = when.time_since_epoch();
    // The time is split into whole seconds and the rest: 5.25 s becomes 5 and 250000000 ns.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    itimerspec deadline{};
    deadline.it_value.tv_sec = static_cast<time_t>(std::max<long long>(seconds.count(), 0));
    deadline.it_value.tv_nsec =
        static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count());
    // An all-zero value would disarm the timer instead of firing it, so the epoch itself is moved
    // on by one nanosecond.
    if (deadline.it_value.tv_sec == 0 && deadline.it_value.tv_nsec == 0) deadline.it_value.tv_nsec = 1;
    (void)::timerfd_settime(timer, TFD_TIMER_ABSTIME, &deadline, nullptr);
}

// Runs "kestrelle --next ARGUMENTS" to its end.
void runNext(const std::vector<std::string>& arguments) {
    std::vector<std::string> words = {"kestrelle", "--next"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of words, which must not be changed or added to before
    // the spawn.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    // Runs the program this process is running, wherever it lies and whatever PATH says; the
    // "kestrelle" in the words is only its argv[0].
    const int error = ::posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv.data(), environ);
    if (error != 0) {
        std::fprintf(stderr, "kestrelle: can't start kestrelle --next: %s\n", std::strerror(error));
        return;
    }
    int status = 0;
    // Waiting reaps the child and keeps two changes from overlapping. Meanwhile a request to end
    // or the end of the session goes unnoticed until run() polls again. The exit status is not
    // looked at, so a failed change does not stop the rotation.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

int run(const Host& host, std::chrono::seconds interval, const std::vector<std::string>& arguments) {
    socklen_t length = 0;
    const sockaddr_un address = instanceAddress(configHome(host), length);
    const int instance = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Binding the name is the lock: the kernel lets one socket have it, so there is no gap between
    // checking and taking. A name already taken is no failure, since the rotation is running, and
    // gives exit status 0.
    if (instance < 0 || ::bind(instance, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
        ::listen(instance, 4) != 0) {
        // Saved first, because close() may overwrite errno.
        const int error = errno;
        if (instance >= 0) ::close(instance);
        if (error == EADDRINUSE) {
            std::fprintf(stderr, "kestrelle: another kestrelle --rotate of this user is running already\n");
            return 0;
        }
        std::fprintf(stderr, "kestrelle: can't start the rotation: %s\n", std::strerror(error));
        return 1;
    }
    const auto folder = windowsDirectoryHostPath();
    const fs::path bitmap = folder ? *folder / "RIZOZIRE.BMP" : fs::path();
    const int timer = ::timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC);
    if (timer < 0) {
        std::fprintf(stderr, "kestrelle: can't start the rotation: %s\n", std::strerror(errno));
        ::close(instance);
        return 1;
    }
    SessionWatch session;

    // Due one interval after the last change, or at once when that is past.
    std::chrono::system_clock::time_point last = modified(bitmap);
    int status = 0;
    while (true) {
        // With the last change at 10:00 and an interval of 30 minutes, a start at 10:05 waits
        // until 10:30, while a start at 11:00 changes the picture at once. The timer is armed anew
        // on each pass, also after an interrupted poll().
        armAt(timer, std::max(last + interval, std::chrono::system_clock::now()));
        pollfd fds[3] = {{timer, POLLIN, 0}, {instance, POLLIN, 0}, {session.fd, POLLIN, 0}};
        const nfds_t count = session.fd >= 0 ? 3 : 2;
        if (::poll(fds, count, -1) < 0) {
            if (errno == EINTR) continue;
            status = 1;
            break;
        }
        if (fds[1].revents) break;  // asked to end
        // An X connection also wakes for ordinary events, so waking alone does not prove that the
        // session is over.
        if (count == 3 && fds[2].revents && session.ended()) break;
        if (fds[0].revents & POLLIN) {
            std::uint64_t expirations = 0;
            (void)!::read(timer, &expirations, sizeof expirations);
            // Set before the attempt, so a change that fails or writes no bitmap is still followed
            // by a full interval and not by an immediate retry.
            last = std::chrono::system_clock::now();
            runNext(arguments);
            // Counts from when the bitmap was written, if that is later: an attempt at 10:00:00
            // that writes it at 10:00:04 makes a 30-minute rotation due at 10:30:04.
            last = std::max(last, modified(bitmap));
        }
    }
    ::close(timer);
    ::close(instance);
    return status;
}

}  // namespace rotation
}  // namespace kestrelle
