#include "platform/wallpaper/xfce_adapter.h"

#include "platform/wallpaper/text_forms.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

namespace kestrelle::wallpaper {
namespace {

const std::string kChannel = "xfce4-desktop";
const std::string kScreen = "/backdrop/screen0/monitor";

// A property to write: its name in the folder, its type, and its values
// (several for an array).
struct Property {
    std::string name;
    std::string type;
    std::vector<std::string> values;
};

}  // namespace

std::vector<std::string> xfceBackdropFolders(const std::string& propertyList) {
    std::vector<std::string> folders;
    std::istringstream lines(propertyList);
    for (std::string line; std::getline(lines, line);) {
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
        if (!line.starts_with(kScreen)) continue;
        // monitor<NAME>/workspace<digits>/property
        auto monitorEnd = line.find('/', kScreen.size());
        if (monitorEnd == std::string::npos || monitorEnd == kScreen.size()) continue;
        const std::string workspace = "/workspace";
        if (line.compare(monitorEnd, workspace.size(), workspace) != 0) continue;
        auto digits = monitorEnd + workspace.size();
        auto folderEnd = line.find('/', digits);
        if (folderEnd == std::string::npos || folderEnd == digits) continue;
        if (!std::all_of(line.begin() + static_cast<std::ptrdiff_t>(digits),
                         line.begin() + static_cast<std::ptrdiff_t>(folderEnd),
                         [](unsigned char c) { return std::isdigit(c) != 0; })) {
            continue;
        }
        std::string folder = line.substr(0, folderEnd + 1);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    }
    return folders;
}

XfceAdapter::XfceAdapter(std::shared_ptr<CommandRunner> runner) : runner_(std::move(runner)) {}

Status XfceAdapter::apply(const WallpaperRequest& request) {
    auto file = readableFile(request.file);
    if (!file) return file.error();

    auto listing = runChecked(*runner_, "xfconf-query", {"-c", kChannel, "-l"});
    if (!listing) return listing.error();
    std::set<std::string> existing;
    {
        std::istringstream lines(listing->standardOutput);
        for (std::string line; std::getline(lines, line);) {
            while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
            existing.insert(line);
        }
    }
    std::vector<std::string> folders = xfceBackdropFolders(listing->standardOutput);
    // A fresh session may have no backdrop folder yet; xfdesktop reads
    // monitor0/workspace0 when it has nothing under the connector's name.
    if (folders.empty()) folders.push_back(kScreen + "0/workspace0/");

    const std::vector<Property> properties = {
        {"color-style", "int", {"0"}},
        {"rgba1", "double",
         {channelFraction(qRed(request.color)), channelFraction(qGreen(request.color)),
          channelFraction(qBlue(request.color)), "1"}},
        {"image-style", "int", {request.tiled ? "2" : "1"}},
        {"last-image", "string", {file->string()}},
    };
    for (const auto& folder : folders) {
        for (const auto& property : properties) {
            const std::string path = folder + property.name;
            std::vector<std::string> arguments = {"-c", kChannel, "-p", path};
            const bool isNew = existing.count(path) == 0;
            if (isNew) arguments.push_back("-n");
            if (property.values.size() == 1) {
                if (isNew) arguments.insert(arguments.end(), {"-t", property.type});
                arguments.insert(arguments.end(), {"-s", property.values.front()});
            } else {
                // An array always names the type of each element.
                for (const auto& value : property.values) {
                    arguments.insert(arguments.end(), {"-t", property.type, "-s", value});
                }
            }
            auto done = runChecked(*runner_, "xfconf-query", arguments);
            if (!done) return done.error();
        }
    }
    return Status::success();
}

}  // namespace kestrelle::wallpaper
