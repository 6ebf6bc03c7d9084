// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/files/folder_contents.h"

#include "platform/files/drive_map.h"
#include "platform/files/name_masks.h"
#include "platform/files/names.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <system_error>
#include <utility>

namespace kestrelle {
namespace fs = std::filesystem;

namespace {

// Compares whole path elements, so "/a/bc" is not within "/a/b". Both sides should be resolved
// beforehand, as links and ".." are taken as plain names here.
bool within(const fs::path& path, const fs::path& root) {
    auto [r, t] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    return r == root.end();
}

using names::isAscii;

// Below this many names a plain sort is quicker than setting up keys.
constexpr std::size_t kFewNames = 64;

// The eight bytes of `name` from `at` as one number whose order is theirs
// (missing bytes count as zero, below every byte a name can hold).
std::uint64_t keyAt(std::string_view name, std::size_t at) {
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < 8; ++i)
        key = (key << 8) | (at + i < name.size() ? static_cast<unsigned char>(name[at + i]) : 0u);
    return key;
}

// The order of n items by `less(i, j)`, which orders them by the name
// `nameOf(i)` gives first: the index of each item, in order. The names of one folder
// mostly share a beginning ("img_0001.bmp", "img_0002.bmp", ...), which
// every comparison of whole names reads again: here each item is ordered
// first by the eight bytes that follow the part all names share, as one
// number, and only items whose eight bytes are alike are compared whole.
template <typename NameOf, typename Less>
std::vector<std::uint32_t> orderByName(std::size_t n, NameOf nameOf, Less less) {
    if (n < kFewNames) {  // a few names: compared whole, with nothing to set up
        std::vector<std::uint32_t> order(n);
        for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::uint32_t>(i);
        std::sort(order.begin(), order.end(), less);
        return order;
    }
    std::size_t shared = 0;
    if (n > 0) {
        const std::string_view first = nameOf(0);
        shared = first.size();
        for (std::size_t i = 1; i < n && shared > 0; ++i) {
            const std::string_view name = nameOf(i);
            shared = std::min(shared, name.size());
            shared = static_cast<std::size_t>(
                std::mismatch(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(shared), name.begin()).first -
                first.begin());
        }
    }
    struct Keyed {
        std::uint64_t key;
        std::uint32_t index;
    };
    std::vector<Keyed> keyed(n);
    for (std::size_t i = 0; i < n; ++i) keyed[i] = {keyAt(nameOf(i), shared), static_cast<std::uint32_t>(i)};
    std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        if (a.key != b.key) return a.key < b.key;
        return less(a.index, b.index);
    });
    std::vector<std::uint32_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = keyed[i].index;
    return order;
}

// Puts items in an order: gathered into a new array rather than moved in
// place along the cycles of the order, since the gathering's reads do not
// wait on one another, while a cycle's next place is known only once its
// last item is read, one cache miss after another in a folder of many names.
template <typename Item>
void gather(std::vector<Item>& items, const std::vector<std::uint32_t>& order) {
    std::vector<Item> sorted;
    sorted.reserve(items.size());
    for (const std::uint32_t i : order) sorted.push_back(std::move(items[i]));
    items = std::move(sorted);
}

// Sorts items by `less`, which orders them by the name `nameOf` gives first.
template <typename Item, typename NameOf, typename Less>
void sortByName(std::vector<Item>& items, NameOf nameOf, Less less) {
    if (items.size() < kFewNames) {
        std::sort(items.begin(), items.end(), less);
        return;
    }
    gather(items, orderByName(
                      items.size(), [&](std::size_t i) { return nameOf(items[i]); },
                      [&](std::uint32_t a, std::uint32_t b) { return less(items[a], items[b]); }));
}

void sortUnique(std::vector<std::string>& names) {
    if (!std::is_sorted(names.begin(), names.end()))
        sortByName(names, [](const std::string& name) -> std::string_view { return name; }, std::less<>());
    names.erase(std::unique(names.begin(), names.end()), names.end());
}

// Sorts names read in the file system's order, unless that order is already
// the lists' (a memory card's FAT folder often lists a camera's pictures in
// the order they were taken, which is their names' order).
template <typename NameOf>
void sortFound(std::vector<NameOnDisk>& found, NameOf nameOf) {
    if (!std::is_sorted(found.begin(), found.end())) sortByName(found, nameOf, std::less<>());
}

}  // namespace

FolderContents folderContents(DirectoryListing listing, std::string dosFolder, std::string hostFolder,
                              const fs::path& driveFolder, const FilePick* pick, std::vector<NameOnDisk>* names) {
    FolderContents contents;
    contents.dosFolder = std::move(dosFolder);
    contents.hostFolder = std::move(hostFolder);
    contents.device = listing.device;
    contents.inode = listing.inode;
    std::optional<fs::path> root;  // resolved only when the folder holds links
    // A name as shown (lower case, in `folded`) beside its spelling on disk,
    // ordered by the one and then the other. It is the translation's own
    // form, so the files' array becomes the names told without a copy.
    using Found = NameOnDisk;
    std::vector<Found> subfolders;
    // Every name with its on-disk spelling, for the translation; told only
    // when every name is ASCII, whose case-folded form is its shown form.
    std::vector<Found> files, others;
    bool ascii = names != nullptr;
    if (pick) contents.pickedPattern.emplace(pick->pattern);
    else files.reserve(listing.entries.size());
    for (auto& entry : listing.entries) {
        const std::string& name = entry.name;
        // A walk keeps of a folder's files only those of its pattern, most
        // often a few in a hundred: an ASCII name is matched as it is read
        // (the masks take no account of case, and an ASCII name matches as
        // its shown form does), and only the names kept are made.
        if (pick && entry.type == DirectoryEntry::Type::File && !entry.link && isAscii(name)) {
            if (!names::isHidden(name) && pick->masks.matches(name))
                contents.picked.push_back(names::lowerCase(names::shownName(name)));
            continue;
        }
        // A name that cannot be shown as it is (not UTF-8, a control
        // character, a backslash) is listed in the form it is shown in; the
        // names told to the translation are every name's own, so none are
        // told for such a folder and the translation reads it itself.
        const bool showable = names::isShowable(name);
        ascii = ascii && showable && isAscii(name);
        bool listed = !names::isHidden(name) && entry.type != DirectoryEntry::Type::Other;
        if (listed && entry.link) {
            std::error_code ec;
            if (!root) {
                root = fs::canonical(driveFolder, ec);
                if (ec) root = driveFolder;
            }
            const fs::path target = fs::canonical(fs::path(contents.hostFolder) / name, ec);
            listed = !ec && within(target, *root);  // not dangling, looping or out of the drive
        }
        if (!listed) {
            if (ascii) others.push_back({names::lowerCase(name), std::move(entry.name)});
            continue;
        }
        std::string shown = names::lowerCase(showable ? name : names::shownName(name));
        if (entry.type == DirectoryEntry::Type::Folder) subfolders.push_back({std::move(shown), std::move(entry.name)});
        else if (!pick) files.push_back({std::move(shown), std::move(entry.name)});
        else if (pick->masks.matches(shown)) contents.picked.push_back(std::move(shown));
    }
    const auto shownOf = [](const Found& found) -> std::string_view { return found.folded; };
    sortFound(files, shownOf);
    contents.files.reserve(files.size());
    for (const auto& file : files)
        if (contents.files.empty() || contents.files.back() != file.folded) contents.files.push_back(file.folded);
    sortUnique(contents.picked);

    // One entry for each shown name. Where two names on disk show alike, the
    // one spelt as shown is that folder; when neither is, the translation
    // decides.
    sortFound(subfolders, shownOf);
    if (ascii) {
        sortFound(others, shownOf);
        // The files are most of a folder: the few others are merged into
        // their array where it lies.
        const auto filesEnd = static_cast<std::ptrdiff_t>(files.size());
        files.insert(files.end(), subfolders.begin(), subfolders.end());
        const auto foldersEnd = static_cast<std::ptrdiff_t>(files.size());
        files.insert(files.end(), std::make_move_iterator(others.begin()), std::make_move_iterator(others.end()));
        std::inplace_merge(files.begin(), files.begin() + filesEnd, files.begin() + foldersEnd);
        std::inplace_merge(files.begin(), files.begin() + foldersEnd, files.end());
        *names = std::move(files);
    }
    contents.folders.reserve(subfolders.size());
    contents.foldersOnDisk.reserve(subfolders.size());
    for (std::size_t i = 0; i < subfolders.size();) {
        std::size_t end = i + 1;
        while (end < subfolders.size() && subfolders[end].folded == subfolders[i].folded) ++end;
        Found* chosen = end - i == 1 ? &subfolders[i] : nullptr;
        for (std::size_t k = i; k < end && !chosen; ++k)
            if (subfolders[k].onDisk == subfolders[k].folded) chosen = &subfolders[k];
        contents.foldersOnDisk.push_back(chosen ? std::move(chosen->onDisk) : std::string());
        contents.folders.push_back(std::move(subfolders[i].folded));
        i = end;
    }

    return contents;
}

// Spellings that differ only in case share a key: "c:\Pics" and "c:\pics" on "/home/al" both give
// "/home/al", a newline and "c:\pics". The drive's folder is part of it, so a letter that moves to
// another folder gets different keys.
std::string folderKey(const fs::path& driveFolder, std::string_view normalFolder) {
    std::string key = driveFolder.native();
    key += '\n';
    key += names::foldCase(normalFolder);
    return key;
}

}  // namespace kestrelle
