// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A file's bytes, read into memory of their own whose pages can be given back
// while the rest is still in use: a decoder that reads a large bitmap once,
// front to back, lets the rows it has done with go.

#include "platform/common/result.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

namespace kestrelle::picture {

class FileBytes {
public:
    // Reads a regular file of at most maxBytes. A FIFO, a device or a folder
    // is refused without being read (opening a FIFO does not wait for a writer).
    static Result<FileBytes> read(const std::filesystem::path& file, std::uintmax_t maxBytes);

    FileBytes(FileBytes&& other) noexcept;
    FileBytes& operator=(FileBytes&& other) noexcept;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    ~FileBytes();

    std::span<const std::uint8_t> bytes() const { return {data_, size_}; }
    // Gives back the whole pages inside [offset, offset + length); they read
    // as zeros afterwards.
    void release(std::size_t offset, std::size_t length);

private:
    FileBytes() = default;
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mapped_ = 0;
};

}  // namespace kestrelle::picture
