// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/picture/metafile_object_table.h"

#include <utility>

namespace kestrelle::picture::wmf {

// Reuses the lowest freed slot before growing the vector, so an object keeps its index for as long
// as it lives; at() hides freed slots, and remove() goes through it before clearing one.
bool ObjectTable::add(GdiObject object) {
    if (!freed_.empty()) {
        const auto lowest = freed_.begin();
        slots_[*lowest] = std::move(object);
        freed_.erase(lowest);
        return true;
    }
    if (slots_.size() >= kMaxObjects) return false;
    slots_.push_back(std::move(object));
    return true;
}

GdiObject* ObjectTable::at(unsigned index) {
    return index < slots_.size() && slots_[index].kind != GdiObject::Kind::Free ? &slots_[index] : nullptr;
}

const GdiObject* ObjectTable::at(unsigned index) const {
    return index < slots_.size() && slots_[index].kind != GdiObject::Kind::Free ? &slots_[index] : nullptr;
}

void ObjectTable::remove(unsigned index) {
    // Deleting an unused or already freed index does nothing.
    if (!at(index)) return;
    slots_[index] = GdiObject{};
    freed_.insert(index);
}

}  // namespace kestrelle::picture::wmf
