// SPDX-License-Identifier: GPL-3.0-or-later
// The yardstick of the catalogue benchmark, written apart from the project:
// a minimal single-threaded breadth-first walk with readdir that lists what
// the catalogue lists, in its output form. Folders are numbered in the
// order they are found, level by level, subfolders in byte order of their
// names in lower case; files whose names end in .bmp .ico .wmf .rle or .dib
// (in any case) are listed as "name\t\tnumber", the names in lower case, all
// entries sorted in byte order; then an empty line and the folders by
// number as drive-letter paths under c:. Dot names are left out; the types
// come from the directory entries (an lstat where the entry gives none).
//
//   minimal_walker HOSTFOLDER

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool isPicture(const std::string& lowerName) {
    if (lowerName.size() < 4) return false;
    const std::string ext = lowerName.substr(lowerName.size() - 4);
    return ext == ".bmp" || ext == ".ico" || ext == ".wmf" || ext == ".rle" || ext == ".dib";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: minimal_walker HOSTFOLDER\n", stderr);
        return 2;
    }
    struct Folder {
        std::string host, shown;
    };
    std::vector<Folder> folders{{argv[1], "c:\\"}};
    std::vector<std::string> entries;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        DIR* dir = opendir(folders[i].host.c_str());
        if (!dir) continue;
        const int fd = dirfd(dir);
        std::vector<std::pair<std::string, std::string>> subfolders;  // shown, on disk
        const std::string number = std::to_string(i + 1);
        while (const dirent* e = readdir(dir)) {
            if (e->d_name[0] == '.') continue;
            unsigned char type = e->d_type;
            if (type == DT_UNKNOWN || type == DT_LNK) {
                struct stat st {};
                if (fstatat(fd, e->d_name, &st, 0) != 0) continue;
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
            }
            std::string name = lower(e->d_name);
            if (type == DT_DIR) subfolders.emplace_back(std::move(name), e->d_name);
            else if (type == DT_REG && isPicture(name)) entries.push_back(name + "\t\t" + number);
        }
        closedir(dir);
        std::sort(subfolders.begin(), subfolders.end());
        const std::string prefix = i == 0 ? "c:\\" : folders[i].shown + "\\";
        for (auto& [shown, onDisk] : subfolders) folders.push_back({folders[i].host + "/" + onDisk, prefix + shown});
    }
    std::sort(entries.begin(), entries.end());
    std::string out;
    for (const auto& e : entries) out += e + '\n';
    out += '\n';
    for (const auto& f : folders) out += f.shown + '\n';
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
