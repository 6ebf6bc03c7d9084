// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Little-endian reads from a byte span with the bounds checked by the caller
// through fits(); every on-disk structure of the picture formats is
// little-endian and unaligned.

#include <cstddef>
#include <cstdint>
#include <span>

namespace kestrelle::picture::detail {

using Bytes = std::span<const std::uint8_t>;

inline bool fits(Bytes bytes, std::uint64_t offset, std::uint64_t length) {
    return offset <= bytes.size() && length <= bytes.size() - offset;
}

inline std::uint16_t u16(Bytes b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
inline std::int16_t i16(Bytes b, std::size_t at) { return static_cast<std::int16_t>(u16(b, at)); }
inline std::uint32_t u32(Bytes b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
inline std::int32_t i32(Bytes b, std::size_t at) { return static_cast<std::int32_t>(u32(b, at)); }

}  // namespace kestrelle::picture::detail
