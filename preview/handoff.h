#pragma once
// Handing the current picture to the paint program: directly, or through the
// clipboard for a picture that is scaled or not a bitmap file.

#include <string>

namespace kestrelle {

void HandOffToPaintbrush(const std::string& folder, const std::string& fileName);
// The folder and file selected in File1.
void HandOffSelectedFile();
// The entry selected in the catalogue List1.
void HandOffSelectedEntry();

}  // namespace kestrelle
