// The hand-off to the paint program is not built yet; these are the entry
// points the browser, the catalogue and the viewer already call.

#include "preview/handoff.h"

namespace kestrelle {

void HandOffToPaintbrush(const std::string& folder, const std::string& fileName) {
    (void)folder;
    (void)fileName;
}

void HandOffSelectedFile() {}

void HandOffSelectedEntry() {}

}  // namespace kestrelle
