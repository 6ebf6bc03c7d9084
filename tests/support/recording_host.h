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
#include <string>
#include <vector>

namespace kestrelle::testing {

class RecordingHost : public Host {
public:
    std::map<std::string, std::string> settings;
    bool fpu = true;
    std::vector<std::filesystem::path> volumes;
    std::filesystem::path workingDir = "/";

    // Answers given to message boxes, in order; when empty, 1 (OK) for style
    // 0 and 7 (No) for the Yes/No styles.
    std::deque<int> answers;
    // Called with each message box (text, caption, style), e.g. to look at
    // the program's state while the box would be open.
    std::function<void(const std::string&, const std::string&, int)> onMessageBox;

    Status launchResult;
    Status wallpaperResult;
    QWidget* active = nullptr;

    struct MessageBoxCall { std::string text, caption; int style; };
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
    std::vector<std::filesystem::path> mountedVolumes() const override { return volumes; }
    std::filesystem::path workingFolder() const override { return workingDir; }

    int messageBox(const std::string& text, const std::string& caption, int style) override {
        messageBoxes.push_back({text, caption, style});
        trace.push_back("messageBox " + text);
        if (onMessageBox) onMessageBox(text, caption, style);
        if (!answers.empty()) {
            int a = answers.front();
            answers.pop_front();
            return a;
        }
        return style == 0 ? 1 : 7;
    }
    Status launch(const std::string& program, const std::vector<std::string>& arguments) override {
        launches.push_back({program, arguments});
        std::string line = "launch " + program;
        for (const auto& a : arguments) line += " " + a;
        trace.push_back(line);
        return launchResult;
    }
    void clearClipboard() override {
        clipboardCleared = true;
        clipboardImages.clear();
        trace.push_back("clearClipboard");
    }
    void putClipboardImage(const QImage& image) override {
        clipboardImages.push_back(image);
        trace.push_back("putClipboardImage");
    }
    Status setDesktopWallpaper(const WallpaperRequest& request) override {
        wallpapers.push_back(request);
        trace.push_back("setDesktopWallpaper " + request.file.string() + (request.tiled ? " tiled" : " centred"));
        return wallpaperResult;
    }
    void setTopmost(QWidget&, bool topmost) override {
        trace.push_back(topmost ? "setTopmost on" : "setTopmost off");
        topmostState = topmost;
    }
    QWidget* activeWindow() const override { return active; }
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
