// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one small interface through which the classic layer reaches the outside
// world: the environment, the processor, the mounted volumes, message boxes,
// the launcher, the clipboard, the desktop wallpaper, window stacking, the
// active window and the end of the program. The program uses RealHost; tests
// install a recording double (tests/support/recording_host.h).

#include "platform/common/result.h"
#include "platform/common/directory_reader.h"
#include "platform/common/mount_table.h"

#include <QImage>
#include <QMargins>
#include <QRect>
#include <QRgb>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace kestrelle {

// How the picture covers each monitor when it is scaled. None is the classic
// placement, centred at its own size or tiled, as `tiled` says.
enum class WallpaperScaling {
    None,
    Fit,      // as large as fits whole, proportions kept, centred on the colour
    Fill,     // as small as covers the monitor, proportions kept, centred, the rest cut off
    Stretch,  // to the monitor's size, proportions not kept
    Span,     // as Fill, over the rectangle round every monitor, one picture for all
};

// What the desktop should show, in host terms.
struct WallpaperRequest {
    std::filesystem::path file;  // the bitmap to show
    bool tiled = false;          // tiled from the top-left, else centred
    QRgb color = 0;              // the desktop colour around a centred picture
    // The user chose this picture: where the desktop forgets its wallpaper
    // when the session ends, arrange for it to be set again at login.
    bool keepAtLogin = false;
    // Scaled to each monitor instead (then `tiled` is false).
    WallpaperScaling scaling = WallpaperScaling::None;
};

// A message box as the user meets it: the icon beside the text and the row
// of buttons, by name. The classic style numbers are the run time's business
// (MsgBox decodes them).
enum class MessageIcon { None, Critical, Question, Exclamation, Information };
enum class MessageButtons { Ok, OkCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
enum class MessageAnswer { Ok, Cancel, Abort, Retry, Ignore, Yes, No };

struct MessageBoxRequest {
    std::string text;     // line breaks as '\n'; a blank line between paragraphs
    std::string caption;  // the title bar
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
    int defaultButton = 0;  // position in the row, 0 for the first
};

// A volume the system has mounted, as the system's storage list gives it.
struct MountedVolume {
    std::filesystem::path root;  // where it is mounted
    std::string label;           // the volume's own name as written; empty when it has none
    std::string device;          // "/dev/sdb1", "server:/share", "tmpfs"
    std::string fileSystem;      // "vfat", "ext4", "nfs4", "squashfs"
    bool ready = true;           // mounted and answering
};

// The parts of a top-level window's frame that the window manager draws.
struct WindowDecorations {
    bool systemMenu = true;
    bool minimizeBox = true;
    bool maximizeBox = true;
    bool resizable = true;
};

class Host {
public:
    virtual ~Host() = default;

    // --- facts about the machine and the session ---
    // A setting from the environment (KESTRELLE_WINVER, KESTRELLE_DRIVES, HOME, ...).
    virtual std::optional<std::string> setting(const std::string& name) const = 0;
    // Whether the processor has a floating-point unit.
    virtual bool hasFloatingPointUnit() const = 0;
    // The mounted volumes a user keeps pictures on: removable media and
    // extra disks (platform/files/volumes.h says which), read anew on each
    // call, in no particular order.
    virtual std::vector<MountedVolume> mountedVolumes() const = 0;
    // Every mount of the system, pseudo file systems included, as the
    // kernel's mount table gives it now (mount_table.h).
    virtual std::vector<MountPoint> mountPoints() const { return readMountTable(); }
    // Asks to be told (on the user-interface thread) whenever something is
    // mounted or unmounted. Returns whether the host will tell.
    virtual bool watchMounts(std::function<void()> changed) {
        (void)changed;
        return false;
    }
    // The process's working folder.
    virtual std::filesystem::path workingFolder() const = 0;
    // The home folder the password database gives the user the process runs
    // as; nullopt when it gives none (or no absolute one).
    virtual std::optional<std::filesystem::path> accountHomeFolder() const = 0;
    // The user's home folder: HOME when it names an absolute folder, else the
    // password database's (accountHomeFolder); nullopt when neither knows it.
    std::optional<std::filesystem::path> homeFolder() const;
    // Every entry of a host folder with its type, in one read of the folder
    // (directory_reader.h). May be called from several threads at once (a
    // walk reads ahead). The folder as text: a walk makes its paths as text,
    // and a std::filesystem::path would split each into its names. With
    // `files`, only the regular files it keeps are listed.
    virtual Result<DirectoryListing> readDirectory(const std::string& folder, const FileFilter* files = nullptr) const {
        return readDirectoryEntries(folder, files);
    }

    // --- the user ---
    // A modal message box; returns the button chosen. Closed without a
    // button, it answers Cancel where there is one, else its only button.
    virtual MessageAnswer messageBox(const MessageBoxRequest& request) = 0;
    // Where a program of that name is installed (searched on PATH), or
    // nullopt when it is not.
    virtual std::optional<std::filesystem::path> findProgram(const std::string& name) const = 0;
    // Starts a program (argument list, no shell) without waiting for it.
    virtual Status launch(const std::string& program, const std::vector<std::string>& arguments) = 0;
    // The desktop's clipboard: empty it; put a picture on it for every other
    // program to paste. An error when the clipboard cannot be taken.
    virtual Status clearClipboard() = 0;
    virtual Status putClipboardImage(const QImage& image) = 0;

    // --- the desktop ---
    // Makes the picture the wallpaper of the user's real desktop. An error
    // of the kind Unsupported where the desktop's wallpaper cannot be set
    // here at all; of the kind Incomplete, its message a sentence for the
    // user, where the desktop shows the picture but what was to keep it
    // after the next login could not be arranged.
    virtual Status setDesktopWallpaper(const WallpaperRequest& request) = 0;
    // The monitors of the desktop, in device pixels on the one screen they
    // make up; none when the host cannot tell.
    virtual std::vector<QRect> monitors() const { return {}; }
    // Puts a top-level window into or out of the always-on-top class. An
    // error of the kind Unsupported where nothing keeps the order (a window
    // manager that has no such class, or none at all); the window is marked
    // all the same.
    virtual Status setTopmost(QWidget& window, bool topmost) = 0;
    // Asks the window manager for exactly these frame parts (no buttons
    // beyond those asked for). Where nothing can be asked, nothing is done
    // and the error's kind is Unsupported.
    virtual Status decorate(QWidget& window, const WindowDecorations& decorations) {
        (void)window;
        (void)decorations;
        return makeUnsupported("the window's frame parts cannot be asked for here");
    }
    // The widths of the frame the window manager puts around a top-level
    // window (title bar and borders); known before the window is first shown
    // where the window manager can tell. Zero where there is no frame.
    virtual QMargins frameMargins(QWidget& window) const = 0;
    // The program's own top-level window that is active, or nullptr when
    // another application is active.
    virtual QWidget* activeWindow() const = 0;
    // Whether a window of another application is active (not merely none of
    // the program's: a moment with no active window at all, as when a menu
    // closes, is no other application).
    virtual bool otherApplicationActive() const { return activeWindow() == nullptr; }
    // Whether a window of another application is active, or has been since
    // the last time this was asked: a leave that the host saw stays seen
    // even when the program's window is active again by the time the
    // program asks. A host that keeps no such memory answers for now.
    virtual bool otherApplicationActiveSinceAsked() { return otherApplicationActive(); }
    // Asks to be told (on the user-interface thread) whenever the active
    // window may have changed. Returns whether the host will tell; a host
    // that cannot must be asked again and again.
    virtual bool watchActiveWindow(std::function<void()> changed) {
        (void)changed;
        return false;
    }

    // --- the program ---
    // Ends the program at once: windows close, nothing is saved or asked.
    virtual void endProgram() = 0;
};

// The host the layer uses; set once at start (the program installs RealHost,
// tests a double). host() before setHost() is a programming error.
Host& host();
void setHost(std::unique_ptr<Host> newHost);
// Replaces the host and hands back the old one (tests restore it afterwards).
std::unique_ptr<Host> swapHost(std::unique_ptr<Host> newHost);

}  // namespace kestrelle
