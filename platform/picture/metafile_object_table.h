// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The object table of a playback. A new object takes the lowest free index,
// as GDI numbers them; the free indices are kept in order, so creating an
// object costs the same in a table of 65,535 as in an empty one.

#include "platform/picture/metafile_state.h"

#include <cstddef>
#include <set>
#include <vector>

namespace kestrelle::picture::wmf {

class ObjectTable {
public:
    // A metafile numbers at most this many objects (its indices are 16-bit).
    static constexpr std::size_t kMaxObjects = 65535;

    // Adds at the lowest free index; false when the table is full.
    bool add(GdiObject object);
    // The live object at index, or nullptr.
    GdiObject* at(unsigned index);
    const GdiObject* at(unsigned index) const;
    // Frees the index; the object's memory goes at once.
    void remove(unsigned index);

private:
    std::vector<GdiObject> slots_;  // every index below slots_.size() was used once
    std::set<unsigned> freed_;      // indices below slots_.size() that are free again
};

}  // namespace kestrelle::picture::wmf
