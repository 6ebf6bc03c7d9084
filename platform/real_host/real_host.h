// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The host the program uses: the real environment, processor, volumes,
// message boxes, launcher, clipboard, desktop and window manager.

#include "platform/host/host.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace kestrelle {

namespace wallpaper {
class Adapter;
}
namespace x11 {
class ActiveWindowWatch;
class WindowManager;
}  // namespace x11
class MountWatch;
class ScreenWatch;

class RealHost : public Host {
public:
    RealHost();
    ~RealHost() override;

    std::optional<std::string> setting(const std::string& name) const override;
    bool hasFloatingPointUnit() const override;
    std::vector<MountedVolume> mountedVolumes() const override;
    std::filesystem::path workingFolder() const override;
    std::optional<std::filesystem::path> accountHomeFolder() const override;
    MessageAnswer messageBox(const MessageBoxRequest& request) override;
    std::optional<std::filesystem::path> findProgram(const std::string& name) const override;
    Status launch(const std::string& program, const std::vector<std::string>& arguments) override;
    Status clearClipboard() override;
    Status putClipboardImage(const QImage& image) override;
    Status setDesktopWallpaper(const WallpaperRequest& request) override;
    std::vector<QRect> monitors() const override;
    Status setTopmost(QWidget& window, bool topmost) override;
    Status decorate(QWidget& window, const WindowDecorations& decorations) override;
    QMargins frameMargins(QWidget& window) const override;
    QWidget* activeWindow() const override;
    bool otherApplicationActive() const override;
    bool otherApplicationActiveSinceAsked() override;
    bool watchActiveWindow(std::function<void()> changed) override;
    bool watchMounts(std::function<void()> changed) override;
    void endProgram() override;

private:
    void followScreenChanges(const WallpaperRequest& request);
    // The X server's window manager, over Qt's connection; nullptr off X.
    x11::WindowManager* windowManager() const;

    std::unique_ptr<wallpaper::Adapter> wallpaper_;
    // While the program runs, a wallpaper composed for the screen as it was
    // is composed again when the screen changes. Owned by the application
    // object, so that it never outlives Qt (the X server's end exits the
    // program from inside Qt); gone with this host too.
    QPointer<ScreenWatch> screenWatch_;
    mutable std::unique_ptr<x11::WindowManager> windowManager_;
    mutable std::unique_ptr<x11::ActiveWindowWatch> activeWatch_;  // stands on windowManager_
    std::unique_ptr<QObject> watchContext_;
    std::unique_ptr<MountWatch> mountWatch_;
};

// Whether this processor has a floating-point unit, read from the processor.
bool processorHasFpu();

}  // namespace kestrelle
