// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for drive-letter paths: for any bytes, translating them
// to a host path either fails or gives a path that stays inside the drive's
// folder once every link in it is followed, whatever links, "..", case
// variants or odd bytes the path holds; and the text helpers give a
// normalised path that normalises to itself.
// Build and run: scripts/fuzz.sh (see tests/fuzz/CMakeLists.txt).

#include "platform/files/dos_path.h"
#include "platform/files/drive_map.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;

struct Tree {
    fs::path top;
    fs::path root;  // the drive's folder, resolved
    std::unique_ptr<kestrelle::DriveMap> map;
    ~Tree() {
        std::error_code ec;
        if (!top.empty()) fs::remove_all(top, ec);
    }
};

Tree& tree() {
    static Tree t;
    return t;
}

void touch(const fs::path& file) { std::ofstream(file) << "x"; }

// A drive with folders, files in several cases, and links that stay inside,
// lead outside, dangle either way or loop.
void makeTree() {
    Tree& t = tree();
    std::string pattern = (fs::temp_directory_path() / "kestrelle-path-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    t.top = pattern;
    const fs::path drive = t.top / "drive";
    const fs::path outside = t.top / "outside";
    fs::create_directories(drive / "pics" / "Sub");
    fs::create_directories(drive / "Pics2");
    fs::create_directories(outside);
    touch(drive / "pics" / "sky.bmp");
    touch(drive / "pics" / "Sky.BMP");
    touch(drive / "UPPER.BMP");
    touch(drive / "\xc3\xbcnicode.bmp");
    touch(outside / "secret.bmp");
    fs::create_directory_symlink("pics", drive / "link-in");
    fs::create_directory_symlink("../outside", drive / "link-out");
    fs::create_directory_symlink(outside, drive / "link-abs-out");
    fs::create_symlink("pics/missing.bmp", drive / "dangling-in");
    fs::create_symlink("../outside/missing.bmp", drive / "dangling-out");
    fs::create_symlink("nowhere/../../outside/x.bmp", drive / "dangling-through");
    fs::create_symlink("loop", drive / "loop");
    fs::create_directory_symlink("..", drive / "pics" / "up");
    fs::create_directory_symlink("../..", drive / "pics" / "up2");
    fs::create_directory_symlink("link-out", drive / "chain");
    fs::create_symlink("../outside/secret.bmp", drive / "pics" / "file-out.bmp");
    t.root = fs::canonical(drive);
    t.map = std::make_unique<kestrelle::DriveMap>(std::vector<kestrelle::Drive>{{'c', drive, "drive"}});
}

bool within(const fs::path& path, const fs::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty()) continue;
        if (p == path.end() || *p != *f) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    (void)argc;
    (void)argv;
    makeTree();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Tree& t = tree();
    auto host = t.map->toHost(text);
    if (host) {
        std::error_code ec;
        const fs::path resolved = fs::weakly_canonical(*host, ec);
        if (!ec && !within(resolved, t.root)) std::abort();  // left the drive
    }
    const std::string normal = kestrelle::dos::normalise(text);
    if (kestrelle::dos::normalise(normal) != normal) std::abort();
    (void)kestrelle::dos::ancestors(text);
    (void)kestrelle::dos::parent(text);
    return 0;
}
