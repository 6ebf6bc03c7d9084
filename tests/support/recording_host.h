// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A host double for the tests: settings and machine facts are whatever the
// test says, and every call that would reach the outside world is recorded in
// order in `trace` (one line per call) with its arguments.

#include "platform/host/host.h"

#include <QApplication>
#include <QWidget>

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace kestrelle::testing {

class RecordingHost : public Host {
public:
    std::map<std::string, std::string> settings;
    bool fpu = true;
    std::vector<MountedVolume> volumes;
    std::filesystem::path workingDir = "/";
    // What the password database says of the user's home; none unless a
    // test gives one.
    std::optional<std::filesystem::path> accountHome;

    // Answers given to message boxes, in order; when empty, OK for a box
    // with an OK button alone and No for the others.
    std::deque<MessageAnswer> answers;
    // Called with each message box, e.g. to look at the program's state
    // while the box would be open.
    std::function<void(const MessageBoxRequest&)> onMessageBox;

    // Programs installed, by name, and where.
    std::map<std::string, std::filesystem::path> programs;
    Status launchResult;
    Status clipboardResult;
    Status wallpaperResult;
    QWidget* active = nullptr;
    // The desktop's monitors, as the real host reads them from the screens.
    std::vector<QRect> monitorRects = {QRect(0, 0, 1024, 768)};

    using MessageBoxCall = MessageBoxRequest;
    struct LaunchCall { std::string program; std::vector<std::string> arguments; };
    std::vector<MessageBoxCall> messageBoxes;
    std::vector<LaunchCall> launches;
    std::vector<WallpaperRequest> wallpapers;
    std::vector<QImage> clipboardImages;
    bool clipboardCleared = false;
    int ends = 0;
    std::vector<std::string> trace;

    std::optional<std::string> setting(const std::string& name) const override {
        auto it = settings.find(name);
        if (it == settings.end()) return std::nullopt;
        return it->second;
    }
    bool hasFloatingPointUnit() const override { return fpu; }
    std::vector<MountedVolume> mountedVolumes() const override { return volumes; }
    std::filesystem::path workingFolder() const override { return workingDir; }
    // The mount table, when a test gives one; the system's otherwise.
    std::optional<std::vector<MountPoint>> mountTable;
    std::vector<MountPoint> mountPoints() const override { return mountTable ? *mountTable : readMountTable(); }
    // Whether this host says when something is mounted; what it calls then.
    bool tellsMounts = false;
    std::function<void()> mountsChanged;
    bool watchMounts(std::function<void()> changed) override {
        mountsChanged = std::move(changed);
        return tellsMounts;
    }
    std::optional<std::filesystem::path> accountHomeFolder() const override { return accountHome; }
    // Reads the folder as the real host does, and counts the reads.
    Result<DirectoryListing> readDirectory(const std::string& folder, const FileFilter* files = nullptr) const override {
        const std::string path = std::filesystem::path(folder).lexically_normal().string();
        {
            const std::lock_guard<std::mutex> guard(readsLock);
            ++directoryReads[path];
        }
        if (duringRead) duringRead(folder);
        if (unreadableFolders.count(path)) return makeError("cannot open folder \"" + path + "\": Permission denied");
        return readDirectoryEntries(folder, files);
    }
    // Reads of each host folder so far, by path.
    mutable std::map<std::string, int> directoryReads;
    mutable std::mutex readsLock;
    // Host folders whose reads fail as an unreadable folder's do.
    std::set<std::string> unreadableFolders;
    // Called in each read, on the thread that reads, before the folder is
    // read (a test holds a read up with it).
    std::function<void(const std::filesystem::path&)> duringRead;

    MessageAnswer messageBox(const MessageBoxRequest& request) override {
        messageBoxes.push_back(request);
        trace.push_back("messageBox " + request.text);
        if (onMessageBox) onMessageBox(request);
        if (!answers.empty()) {
            const MessageAnswer a = answers.front();
            answers.pop_front();
            return a;
        }
        return request.buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::No;
    }
    std::optional<std::filesystem::path> findProgram(const std::string& name) const override {
        auto it = programs.find(name);
        if (it == programs.end()) return std::nullopt;
        return it->second;
    }
    Status launch(const std::string& program, const std::vector<std::string>& arguments) override {
        launches.push_back({program, arguments});
        std::string line = "launch " + program;
        for (const auto& a : arguments) line += " " + a;
        trace.push_back(line);
        return launchResult;
    }
    Status clearClipboard() override {
        trace.push_back("clearClipboard");
        if (!clipboardResult) return clipboardResult;
        clipboardCleared = true;
        clipboardImages.clear();
        return {};
    }
    Status putClipboardImage(const QImage& image) override {
        trace.push_back("putClipboardImage");
        if (!clipboardResult) return clipboardResult;
        clipboardImages.push_back(image);
        return {};
    }
    Status setDesktopWallpaper(const WallpaperRequest& request) override {
        wallpapers.push_back(request);
        trace.push_back("setDesktopWallpaper " + request.file.string() + (request.tiled ? " tiled" : " centred"));
        return wallpaperResult;
    }
    std::vector<QRect> monitors() const override { return monitorRects; }
    Status setTopmost(QWidget&, bool topmost) override {
        trace.push_back(topmost ? "setTopmost on" : "setTopmost off");
        if (!topmostResult) return topmostResult;
        topmostState = topmost;
        return {};
    }
    Status topmostResult;
    QWidget* activeWindow() const override { return active; }
    // Another application's window was active since the activation check
    // last asked, though the active window may be the program's again.
    bool leftSinceAsked = false;
    bool otherApplicationActiveSinceAsked() override {
        const bool was = leftSinceAsked || otherApplicationActive();
        leftSinceAsked = false;
        return was;
    }
    // Whether this host says when the active window changes; what it calls then.
    bool tellsActiveWindow = false;
    std::function<void()> activeWindowChanged;
    bool watchActiveWindow(std::function<void()> changed) override {
        activeWindowChanged = std::move(changed);
        return tellsActiveWindow;
    }
    QMargins frameMargins(QWidget&) const override { return frame; }
    QMargins frame{0, 0, 0, 0};
    // Like the real host, every window closes at the end.
    void endProgram() override {
        ++ends;
        trace.push_back("endProgram");
        for (QWidget* w : QApplication::topLevelWidgets()) w->hide();
    }

    bool topmostState = false;
};

}  // namespace kestrelle::testing
