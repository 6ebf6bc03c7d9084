#include "platform/files/listing.h"

#include "platform/files/drive_map.h"
#include "platform/files/dos_path.h"
#include "platform/files/names.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace kestrelle {
namespace fs = std::filesystem;

namespace {

using names::trimmed;

std::u32string codePoints(std::string_view utf8) {
    const QString text =
        QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toCaseFolded();
    const QList<uint> ucs4 = text.toUcs4();
    std::u32string out;
    out.reserve(static_cast<std::size_t>(ucs4.size()));
    for (uint cp : ucs4) out.push_back(static_cast<char32_t>(cp));
    return out;
}

// '*' and '?' wildcard match, backtracking only to the last '*'.
bool wildcardMatch(const std::u32string& name, const std::u32string& mask) {
    std::size_t n = 0, m = 0;
    std::size_t starMask = std::u32string::npos, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == U'?' || mask[m] == name[n])) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == U'*') {
            starMask = m++;
            starName = n;
        } else if (starMask != std::u32string::npos) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == U'*') ++m;
    return m == mask.size();
}

enum class Kind { Folders, Files };

Result<std::vector<std::string>> list(const DriveMap& map, std::string_view dosFolder, Kind kind,
                                      std::string_view patterns) {
    const auto letter = dos::driveLetter(dosFolder);
    if (!letter) return makeError("not a drive-letter path: \"" + std::string(dosFolder) + "\"");
    if (Status ready = map.checkReady(*letter); !ready) return ready.error();

    auto folder = map.toHost(dosFolder);
    if (!folder) return folder.error();
    std::error_code ec;
    const fs::path root = fs::canonical(map.find(*letter)->folder, ec);
    if (ec) return makeError(std::string("drive ") + *letter + ": is not ready");
    fs::directory_iterator it(*folder, ec);
    if (ec) return makeError("cannot open folder \"" + std::string(dosFolder) + "\": " + ec.message());

    std::vector<std::string> out;
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        const std::string name = it->path().filename().string();
        if (names::isHidden(name) || !names::isShowable(name)) continue;

        std::error_code entryError;
        fs::path target = it->path();
        if (it->is_symlink(entryError)) {
            target = fs::canonical(target, entryError);
            if (entryError) continue;  // dangling or looping
            auto [r, t] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
            if (r != root.end()) continue;  // leads out of the drive
        }
        const bool isFolder = fs::is_directory(target, entryError);
        if (kind == Kind::Folders) {
            if (!isFolder) continue;
        } else {
            if (isFolder || !fs::is_regular_file(target, entryError)) continue;
            if (!matchesPattern(name, patterns)) continue;
        }
        out.push_back(names::lowerCase(name));
    }
    if (ec) return makeError("cannot read folder \"" + std::string(dosFolder) + "\": " + ec.message());

    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace

bool matchesPattern(std::string_view name, std::string_view patterns) {
    const std::u32string folded = codePoints(name);
    bool anyMask = false;
    while (true) {
        const auto end = patterns.find(';');
        const std::string_view mask = trimmed(patterns.substr(0, end));
        if (!mask.empty()) {
            anyMask = true;
            if (mask == "*.*" || wildcardMatch(folded, codePoints(mask))) return true;
        }
        if (end == std::string_view::npos) break;
        patterns.remove_prefix(end + 1);
    }
    return !anyMask;
}

Result<std::vector<std::string>> listFolders(const DriveMap& map, std::string_view dosFolder) {
    return list(map, dosFolder, Kind::Folders, {});
}

Result<std::vector<std::string>> listFiles(const DriveMap& map, std::string_view dosFolder,
                                           std::string_view patterns) {
    return list(map, dosFolder, Kind::Files, patterns);
}

Result<std::vector<std::string>> listFolders(std::string_view dosFolder) {
    return listFolders(driveMap(), dosFolder);
}

Result<std::vector<std::string>> listFiles(std::string_view dosFolder, std::string_view patterns) {
    return listFiles(driveMap(), dosFolder, patterns);
}

}  // namespace kestrelle
