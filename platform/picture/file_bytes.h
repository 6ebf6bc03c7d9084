// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A file's bytes in memory of their own, read as they are needed and given
// back page by page when done with: a decoder that goes through a large
// bitmap once, front to back, holds only the few megabytes around where it
// is, and the pages it gives back are the ones the next reads take (fresh
// memory costs far more than memory just freed on a machine that hands its
// free memory back to a host: bench/app/fresh_memory).

#include "platform/common/result.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kestrelle::picture {

class FileBytes {
public:
    // How far ahead of what is asked for the file is read.
    static constexpr std::size_t kReadStep = std::size_t{2} << 20;
    // What is read when the file is opened: enough to tell its kind and to
    // hold every header a bitmap can have, and the directory of most icons.
    static constexpr std::size_t kFirstRead = std::size_t{4} << 10;

    // Opens a regular file of at most maxBytes and reads its first
    // kFirstRead bytes; the rest comes as need() or needRange() asks for
    // it. A FIFO, a device or a folder is refused without being read
    // (opening a FIFO does not wait for a writer).
    static Result<FileBytes> open(const std::filesystem::path& file, std::uintmax_t maxBytes);

    FileBytes(FileBytes&& other) noexcept;
    FileBytes& operator=(FileBytes&& other) noexcept;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    ~FileBytes();

    // The whole file, by the size it had when opened. What has not been read
    // yet holds nothing of use: zeros, or, in a large file, bytes of this or
    // an earlier file whose page was handed on.
    std::span<const std::uint8_t> bytes() const { return {data_, size_}; }
    // Reads on until [0, end) is in (at most the whole file), up to
    // kReadStep further. Returns how many bytes from the start are in: fewer
    // than asked when a read failed or the file ended early, which failure()
    // then says.
    std::size_t need(std::size_t end);
    // Reads [offset, offset + length) (at most to the end of the file) if it
    // is not in yet, without what comes before it; false when a read failed
    // or the file ended early. A large file's bytes are read from the start
    // as need() reads them. Bytes read here are not counted in arrived().
    bool needRange(std::size_t offset, std::size_t length);
    std::size_t arrived() const { return arrived_; }
    const std::optional<Error>& failure() const { return failure_; }

    // Gives back the whole pages inside [offset, offset + length): nothing
    // may read them afterwards. Ranges given back one after another, each
    // from where the last ended, count as one: a page they cover between them
    // goes once the last of it has. A small file's (under 128 KB) stay where
    // they are; a file's up to 4 MB go back to the system and read as zeros. A large file is held in 2 MB pages, which
    // are handed on whole to the file's later bytes as they are read; when
    // the file's bytes go, a few of its pages are kept (their memory given up
    // to the system whenever it needs it) for the next large file.
    void release(std::size_t offset, std::size_t length);

private:
    enum class Page : std::uint8_t { Untouched, Holding, Spare, Gone };
    FileBytes() = default;
    void close();
    void swap(FileBytes& other) noexcept;
    std::size_t readTo(std::size_t target);  // reads on to there, no further
    void placePages(std::size_t end);
    void handOnPages();
    int fd_ = -1;
    std::string name_;
    std::uint8_t* data_ = nullptr;
    bool heap_ = false;  // a small file's bytes, on the C library's heap
    std::size_t size_ = 0;
    std::size_t mapped_ = 0;
    std::size_t unit_ = 0;  // the pages given back: 4 KB, or 2 MB
    std::size_t arrived_ = 0;
    std::optional<Error> failure_;
    // The run of bytes given back so far, and how far its pages have gone.
    std::size_t givenFrom_ = 0;
    std::size_t givenTo_ = 0;
    std::size_t goneTo_ = 0;
    // A large file's 2 MB pages, and how many from the start have been given
    // memory (handed on, or left to the system) for the bytes read into them.
    std::vector<Page> pages_;
    std::vector<std::size_t> spare_;  // pages given back that still hold memory
    std::size_t placed_ = 0;
};

}  // namespace kestrelle::picture
