// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wallpaper/xfce_adapter.h"

#include "platform/wallpaper/text_forms.h"

#include <QDBusArgument>
#include <QFile>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QVariant>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace kestrelle::wallpaper {
namespace {

// The name xfdesktop, which draws the backdrops, holds on the session bus.
const char* const kXfdesktopService = "org.xfce.xfdesktop";
const std::string kChannel = "xfce4-desktop";
// There is no slash at the end because the output name follows directly, as in monitorHDMI-1. The
// helpers below use this string's length as the offset of that name.
const std::string kScreen = "/backdrop/screen0/monitor";

DBusCall xfconfCall(const char* method, QVariantList arguments) {
    return {"org.xfce.Xfconf", "/org/xfce/Xfconf", "org.xfce.Xfconf", method, std::move(arguments)};
}

// A property value as xfconfd takes it: a variant holding the value, an
// array of variants for an array property.
QVariant variantOf(const QVariant& value) { return QVariant::fromValue(QDBusVariant(value)); }

// Builds a variant holding an array whose elements are variants themselves. Appending plain
// doubles would not match the element type declared in beginArray.
QVariant arrayOf(const std::vector<double>& values) {
    QDBusArgument array;
    array.beginArray(QMetaType::fromType<QDBusVariant>());
    for (double v : values) array << QDBusVariant(v);
    array.endArray();
    return QVariant::fromValue(QDBusVariant(QVariant::fromValue(array)));
}

// The channel's properties under /backdrop, name to value.
Result<QVariantMap> backdropProperties(DBusCaller& bus) {
    auto reply = bus.call(xfconfCall("GetAllProperties", {QString::fromStdString(kChannel), QString("/backdrop")}));
    // A fresh channel has no /backdrop yet: nothing is set.
    if (!reply && reply.error().message.ends_with("(org.xfce.Xfconf.Error.PropertyNotFound)")) return QVariantMap();
    // Any other failure is reported, so that an unreachable xfconfd is not mistaken for an empty
    // channel.
    if (!reply) return makeError("XFCE's settings (xfconf) could not be read: " + reply.error().message);
    if (reply->isEmpty()) return QVariantMap();
    const QVariant& first = reply->front();
    // A map from the bus can arrive still marshalled as a QDBusArgument and must be unpacked with
    // qdbus_cast; a reply that already holds a map is taken as it is.
    if (first.canConvert<QDBusArgument>()) return qdbus_cast<QVariantMap>(first.value<QDBusArgument>());
    return first.toMap();
}

// Removes one D-Bus variant layer, so that values read back can be compared with plain ones.
// Values without that layer, invalid ones included, pass through unchanged.
QVariant plain(const QVariant& value) {
    if (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
        return value.value<QDBusVariant>().variant();
    }
    return value;
}

// The workspace number of a folder name ".../workspace<N>/".
int workspaceOf(const std::string& folder) {
    const std::string marker = "/workspace";
    auto at = folder.rfind(marker);
    if (at == std::string::npos) return -1;
    int n = -1;
    // The range stops before the last character, so the folder must end in its slash:
    // ".../workspace12/" gives 12. If the digits do not fit an int, from_chars leaves n at -1.
    std::from_chars(folder.data() + at + marker.size(), folder.data() + folder.size() - 1, n);
    return n;
}

// Returns the text between the prefix and the next slash:
// "/backdrop/screen0/monitorHDMI-1/workspace0/" gives "HDMI-1". The folder must start with
// kScreen, which xfceBackdropFolders ensures.
std::string monitorOf(const std::string& folder) {
    auto end = folder.find('/', kScreen.size());
    return folder.substr(kScreen.size(), end - kScreen.size());
}

}  // namespace

std::vector<std::string> xfceBackdropFolders(const std::vector<std::string>& names) {
    std::vector<std::string> folders;
    for (const std::string& line : names) {
        if (!line.starts_with(kScreen)) continue;
        // monitor<NAME>/workspace<digits>/property
        auto monitorEnd = line.find('/', kScreen.size());
        // Both a name with no slash after the output and one with an empty output name are
        // skipped.
        if (monitorEnd == std::string::npos || monitorEnd == kScreen.size()) continue;
        const std::string workspace = "/workspace";
        // The workspace part must follow the output name at once, so a property directly under the
        // monitor, such as "monitor0/image-path", is skipped.
        if (line.compare(monitorEnd, workspace.size(), workspace) != 0) continue;
        auto digits = monitorEnd + workspace.size();
        auto folderEnd = line.find('/', digits);
        // Rejects a name that ends before the folder's slash, one with no digits, and one with no
        // property after the slash.
        if (folderEnd == std::string::npos || folderEnd == digits || folderEnd + 1 == line.size()) continue;
        if (!std::all_of(line.begin() + static_cast<std::ptrdiff_t>(digits),
                         line.begin() + static_cast<std::ptrdiff_t>(folderEnd),
                         [](unsigned char c) { return std::isdigit(c) != 0; })) {
            continue;
        }
        // The trailing slash is kept: apply appends property names directly, and workspaceOf
        // counts on it. ".../workspace0/last-image" gives ".../workspace0/".
        std::string folder = line.substr(0, folderEnd + 1);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    }
    return folders;
}

std::vector<std::string> xfceFoldersToWrite(const std::vector<std::string>& existing, const ScreenLayout& layout) {
    // Existing folders are kept even when their output is not in the layout, so a monitor that is
    // unplugged now is written too.
    std::vector<std::string> folders = existing;
    std::map<std::string, int> workspaces;
    for (const auto& folder : existing) {
        auto& count = workspaces[monitorOf(folder)];
        // Workspaces count from 0, so the highest number plus one is the count: folders 0 and 3
        // give 4. A number that could not be parsed is -1 and adds nothing.
        count = std::max(count, workspaceOf(folder) + 1);
    }
    for (const auto& monitor : layout.monitors) {
        // The output name is part of the folder's key, so a monitor without one cannot be
        // addressed.
        if (monitor.name.empty()) continue;
        // An output with no folders yet counts as 0 here, and the 1 guarantees it at least
        // workspace0. With 2 workspaces in the layout and an existing workspace3, the count is 4
        // and folders 0 to 3 are covered.
        const int count = std::max({layout.workspaces, workspaces[monitor.name], 1});
        for (int n = 0; n < count; ++n) {
            std::string folder = kScreen + monitor.name + "/workspace" + std::to_string(n) + "/";
            // Folders taken over from the existing ones are not added twice, so each gets one set
            // of calls.
            if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
        }
    }
    return folders;
}

int xfceImageStyle(bool tiled, WallpaperScaling scaling) {
    switch (scaling) {
    case WallpaperScaling::Stretch: return 3;
    case WallpaperScaling::Fit: return 4;   // "scaled"
    case WallpaperScaling::Fill: return 5;  // "zoomed"
    case WallpaperScaling::Span: return 6;  // "spanning screens"
    case WallpaperScaling::None: break;
    }
    // Tiling counts only without scaling; every other mode has returned above and ignores the
    // flag.
    return tiled ? 2 : 1;
}

// The bus must not be null, as apply uses it unchecked; the screen probe may be empty.
XfceAdapter::XfceAdapter(std::shared_ptr<DBusCaller> bus, ScreenProbe screen)
    : bus_(std::move(bus)), screen_(std::move(screen)) {}

Status XfceAdapter::apply(const WallpaperRequest& request) {
    auto file = readableFile(request.file);
    if (!file) return file.error();

    // This first read is only for the property names, which show the folders that exist already.
    auto before = backdropProperties(*bus_);
    if (!before) return before.error();
    std::vector<std::string> names;
    for (auto it = before->cbegin(); it != before->cend(); ++it) names.push_back(it.key().toStdString());

    ScreenLayout layout;
    // A missing or failed probe is not an error: the layout keeps its defaults, and existing
    // folders can still be written.
    if (screen_) {
        if (auto read = screen_(); read) layout = *read;
    }
    const std::vector<std::string> folders = xfceFoldersToWrite(xfceBackdropFolders(names), layout);
    if (folders.empty()) {
        return makeError("XFCE has no backdrop to set: xfconf holds no backdrop settings and the X screen names no "
                         "monitor.");
    }

    const QString channel = QString::fromStdString(kChannel);
    // The same QString is sent and later compared with the value read back, so both sides have
    // gone through one decoding of the file name.
    const QString image = QFile::decodeName(QByteArray::fromStdString(file->string()));
    const int style = xfceImageStyle(request.tiled, request.scaling);
    // Channels of 0..255 become fractions, so 51 gives 0.2; the alpha is fixed at 1.0, whatever
    // the request's colour holds.
    const std::vector<double> rgba = {qRed(request.color) / 255.0, qGreen(request.color) / 255.0,
                                      qBlue(request.color) / 255.0, 1.0};
    // Four calls per folder: two outputs with three workspaces each make 24, which go to callAll
    // as one batch.
    std::vector<DBusCall> calls;
    for (const auto& folder : folders) {
        const QString base = QString::fromStdString(folder);
        calls.push_back(xfconfCall("SetProperty", {channel, base + "color-style", variantOf(0)}));
        calls.push_back(xfconfCall("SetProperty", {channel, base + "rgba1", arrayOf(rgba)}));
        calls.push_back(xfconfCall("SetProperty", {channel, base + "image-style", variantOf(style)}));
        calls.push_back(xfconfCall("SetProperty", {channel, base + "last-image", variantOf(image)}));
    }
    // The first refused call ends apply with its error; properties that were accepted are not
    // rolled back.
    for (const auto& reply : bus_->callAll(calls)) {
        if (!reply) return makeError("XFCE's settings (xfconf) did not take the wallpaper: " + reply.error().message);
    }

    auto after = backdropProperties(*bus_);
    if (!after) return after.error();
    for (const auto& folder : folders) {
        const QString base = QString::fromStdString(folder);
        const QVariant shown = plain(after->value(base + "last-image"));
        const QVariant shownStyle = plain(after->value(base + "image-style"));
        // A property missing from the channel reads as an empty string and style 0, and since the
        // styles written are 1 to 6, it fails this test. The colour properties are not compared.
        if (shown.toString() != image || shownStyle.toInt() != style) {
            return makeError("XFCE did not keep the wallpaper: " + folder + "last-image is \"" +
                             shown.toString().toStdString() + "\" with image-style " +
                             shownStyle.toString().toStdString() + " instead of \"" + file->string() +
                             "\" with image-style " + std::to_string(style) + ".");
        }
    }
    // xfconf keeps the backdrop whether or not xfdesktop runs; without it
    // nothing draws the backdrop.
    auto drawn = bus_->nameHasOwner(kXfdesktopService);
    // A failed query and a clear "no owner" are kept apart: the first is a bus error, the second
    // means xfdesktop is not running. In both cases the settings are already stored.
    if (!drawn) return makeError("The XFCE desktop cannot be reached: " + drawn.error().message);
    if (!*drawn) return desktopNotRunning("XFCE", "xfdesktop", *file);
    return Status::success();
}

}  // namespace kestrelle::wallpaper
