// SPDX-License-Identifier: GPL-3.0-or-later
#include "main_window/rotation.h"

#include "app/program.h"
#include "main_window/catalogue.h"
#include "main_window/form3.h"
#include "main_window/wallpaper.h"
#include "platform/files/dos_path.h"
#include "platform/files/drive_map.h"
#include "platform/files/listing.h"
#include "platform/forms/errors.h"
#include "platform/kernel/profile.h"
#include "platform/user/wallpaper_style.h"
#include "preview/preview.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <utility>
#include <vector>

namespace kestrelle {

using namespace forms;

namespace {

constexpr const char* kSection = "Kestrelle";

const char* orderName(RotationOrder order) { return order == RotationOrder::Random ? "random" : "next"; }

// The rotation's record in WIN.INI, read in one go; an error when WIN.INI
// cannot be read.
struct Record {
    std::string from, last, seed;
};

Result<Record> readRecord() {
    Record record;
    for (auto [key, value] : {std::pair{"RotateFrom", &record.from}, std::pair{"RotateLast", &record.last},
                              std::pair{"RotateSeed", &record.seed}}) {
        const auto read = readProfileString(kSection, key);
        if (!read) return makeError("can't read " + profileNameForUser() + ": " + read.error().message);
        *value = read->value_or("");
    }
    return record;
}

// The place as a normalised drive-letter folder.
Result<std::string> placeFolder(const std::string& place) {
    if (!place.empty() && place.front() == '/') {
        const auto dos = driveMap().toDos(std::filesystem::path(place).lexically_normal());
        if (!dos) return makeError("no drive holds " + place);
        return dos::normalise(*dos);
    }
    const std::string folder = dos::normalise(place);
    if (folder.empty())
        return makeError(place + " is neither a drive-letter folder (c:\\pictures) nor a drive (d:)");
    return folder;
}

// The key of a path in the random round of `seed`.
std::uint64_t shuffleKey(const std::string& seed, const std::string& path) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArray::fromStdString(seed));
    hash.addData(QByteArrayView("\n", 1));
    hash.addData(QByteArray::fromStdString(path));
    const QByteArray digest = hash.result();
    std::uint64_t key = 0;
    for (int i = 0; i < 8; ++i) key = key << 8 | static_cast<unsigned char>(digest[i]);
    return key;
}

std::string newSeed() {
    std::random_device device;
    const std::uint64_t value = (std::uint64_t{device()} << 32) | device();
    static constexpr char kHex[] = "0123456789abcdef";
    std::string seed;
    for (int shift = 60; shift >= 0; shift -= 4) seed += kHex[(value >> shift) & 15];
    return seed;
}

struct Entry {
    int index;         // in List1
    std::string path;  // drive-letter path of the picture
};

// The catalogue's pictures in List1's order.
std::vector<Entry> catalogueEntries() {
    Form3& f = form3();
    std::vector<Entry> entries;
    const int count = f.List1.ListCount();
    entries.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        std::string name, folder;
        SplitCatalogueEntry(f.List1.List(i), name, folder);
        entries.push_back({i, dos::join(folder, name)});
    }
    return entries;
}

// Next: the entries after `last` in catalogue order, wrapping round to the
// first and ending with `last` itself. A `last` no longer listed (deleted,
// or from another place) is placed where its entry text would sort.
std::vector<Entry> nextOrder(const std::vector<Entry>& entries, const std::string& last) {
    std::size_t start = 0;
    if (!last.empty()) {
        const auto found = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.path == last; });
        if (found != entries.end()) {
            start = static_cast<std::size_t>(found - entries.begin()) + 1;
        } else {
            // Its entry text: the name, two TABs and its folder's number; a
            // folder this walk did not find sorts after every number.
            const ProgramState& p = program();
            const std::string folder = dos::parent(last);
            std::string text = dos::displayCase(dos::fileName(last)) + "\t\t\x7f";
            for (std::int32_t k = 1; k <= p.FolderCount; ++k) {
                if (p.FolderList[static_cast<std::size_t>(k)] == folder) {
                    text = dos::displayCase(dos::fileName(last)) + "\t\t" + std::to_string(k);
                    break;
                }
            }
            const Form3& f = form3();
            while (start < entries.size() && f.List1.List(entries[start].index) < text) ++start;
        }
    }
    std::vector<Entry> order;
    order.reserve(entries.size());
    for (std::size_t k = 0; k < entries.size(); ++k) order.push_back(entries[(start + k) % entries.size()]);
    return order;
}

// The entries of a random round in the round's order.
std::vector<std::pair<std::uint64_t, Entry>> roundOrder(const std::vector<Entry>& entries, const std::string& seed) {
    std::vector<std::pair<std::uint64_t, Entry>> keyed;
    keyed.reserve(entries.size());
    for (const Entry& e : entries) keyed.push_back({shuffleKey(seed, e.path), e});
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second.path < b.second.path;
    });
    return keyed;
}

// A candidate and the round it belongs to.
struct Candidate {
    Entry entry;
    std::string seed;
};

// Random: what is left of the current round after `last`, then a new
// round, which does not start with `last`.
std::vector<Candidate> randomOrder(const std::vector<Entry>& entries, const std::string& last,
                                   const std::string& seed) {
    std::vector<Candidate> order;
    if (!seed.empty()) {
        const auto keyed = roundOrder(entries, seed);
        const std::optional<std::pair<std::uint64_t, std::string>> after =
            last.empty() ? std::nullopt : std::optional(std::pair{shuffleKey(seed, last), last});
        for (const auto& [key, e] : keyed)
            if (!after || std::pair{key, e.path} > *after) order.push_back({e, seed});
    }
    // A new round that would start with the picture just shown takes
    // another key (moving that picture to the end of the round would leave
    // it out: the round goes on by key from the picture shown last).
    std::string fresh = newSeed();
    auto keyed = roundOrder(entries, fresh);
    for (int attempt = 0; attempt < 64 && keyed.size() > 1 && keyed.front().second.path == last; ++attempt) {
        fresh = newSeed();
        keyed = roundOrder(entries, fresh);
    }
    std::vector<Candidate> next;
    for (const auto& [key, e] : keyed) next.push_back({e, fresh});
    // A picture of the new round that is left in this one is tried here first.
    for (Candidate& c : next) {
        const bool inThisRound =
            std::any_of(order.begin(), order.end(), [&](const Candidate& o) { return o.entry.path == c.entry.path; });
        if (!inThisRound) order.push_back(std::move(c));
    }
    return order;
}

// Loads and previews one picture as a click in the catalogue does; the
// loader's reason when it cannot.
std::optional<std::string> preview(const Entry& entry) {
    std::string name, folder;
    SplitCatalogueEntry(form3().List1.List(entry.index), name, folder);
    LoadPreviewPicture(folder, name);
    if (Err().Number != 0) return Err().Description.empty() ? errorText(Err().Number) : Err().Description;
    RenderDesktopPreview();
    return std::nullopt;
}

}  // namespace

Result<std::string> RotateWallpaper(const RotationRequest& request,
                                    const std::function<void(const std::string& message)>& skipped) {
    Form3& f = form3();
    ProgramState& p = program();
    const auto record = readRecord();
    if (!record) return record.error();

    const std::string place = request.place.empty() ? record->from : request.place;
    if (place.empty())
        return makeError("no place to take the pictures from is given or recorded: name a folder (c:\\pictures) or "
                         "a drive (d:)");
    const auto folder = placeFolder(place);
    if (!folder) return folder.error();
    const char letter = *dos::driveLetter(*folder);
    if (Status ready = driveMap().checkReady(letter); !ready) return ready.error();
    if (auto readable = listFolders(*folder); !readable)
        return makeError("the folder " + *folder + " cannot be read: " + readable.error().message);

    // The catalogue of the place, walked as the catalogue walks a drive.
    {
        ErrorResume resume;
        resume([&] { f.Drive1.setDrive(std::string(1, letter) + ":"); });
        if (Err().Number != 0) return makeError("drive " + std::string(1, letter) + ": " + Err().Description);
    }
    p.LastDrive = f.Drive1.Drive();
    BuildCatalogueOf(*folder);
    const std::string from = p.FolderCount >= 1 ? p.FolderList[1] : *folder;
    const std::vector<Entry> entries = catalogueEntries();
    if (entries.empty()) return makeError("there is no picture in " + from + " or in a folder below it");

    // The recorded picture counts only where it was a picture of this place.
    std::vector<Candidate> candidates;
    if (request.order == RotationOrder::Random) {
        candidates = randomOrder(entries, record->last, record->seed);
    } else {
        for (Entry& e : nextOrder(entries, record->last)) candidates.push_back({std::move(e), {}});
    }

    // The desktop colour and the placement WIN.INI records go with every
    // picture: the tiling, and a scaled placement where one is recorded.
    f.TileChecked.setValue(std::atoi(profileString("Desktop", "TileWallPaper", "0").c_str()) != 0 ? 1 : 0);
    p.Scaling = desktopWallpaperScaling();
    if (p.Scaling != WallpaperScaling::None) f.TileChecked.setValue(0);
    const Candidate* chosen = nullptr;
    std::vector<std::string> tried;
    for (const Candidate& c : candidates) {
        if (std::find(tried.begin(), tried.end(), c.entry.path) != tried.end()) continue;
        tried.push_back(c.entry.path);
        if (const auto reason = preview(c.entry)) {
            skipped(c.entry.path + " is skipped: " + *reason);
            continue;
        }
        chosen = &c;
        break;
    }
    if (!chosen) return makeError("none of the pictures in " + from + " or below it can be loaded");

    // A picture that will not come back at the next login shows all the
    // same: the rotation goes on from it, and then says so.
    const Status installed = InstallViewerPicture();
    if (!installed && installed.error().kind != ErrorKind::Incomplete) return installed.error();
    std::vector<ProfileEntry> entriesToWrite = {{kSection, "RotateFrom", from},
                                                {kSection, "RotateOrder", orderName(request.order)},
                                                {kSection, "RotateLast", chosen->entry.path}};
    if (request.order == RotationOrder::Random) entriesToWrite.push_back({kSection, "RotateSeed", chosen->seed});
    if (Status recorded = writeProfileStrings(entriesToWrite); !recorded)
        return makeError("the wallpaper is " + chosen->entry.path + " now, but " + profileNameForUser() +
                         " cannot record it for the next change: " + recorded.error().message);
    if (!installed) return installed.error();
    return chosen->entry.path;
}

Status RecordChosenWallpaper(const std::string& source) {
    if (source.empty()) return Status::success();
    const auto from = readProfileString(kSection, "RotateFrom");
    if (!from || !*from) return Status::success();
    if (Status recorded =
            writeProfileStrings({{kSection, "RotateFrom", dos::parent(source)}, {kSection, "RotateLast", source}});
        !recorded)
        return makeError("The wallpaper is changed, but the rotation cannot go on from it: " +
                         profileNameForUser() + " cannot record it: " + recorded.error().message);
    return Status::success();
}

}  // namespace kestrelle
