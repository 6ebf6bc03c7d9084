#pragma once
// What the drive, folder and file lists show: the subfolders of a folder and
// the files of a folder that match a pattern, as names in lower case sorted
// by byte order (code-point order of their UTF-8). Hidden (dot) names, names
// that cannot be shown in a drive-letter path, and links that lead out of the
// drive are left out. A name that differs from another only in case is shown
// once. An empty folder gives an empty list; a folder that cannot be opened,
// or a drive that is not ready, gives an error.

#include "platform/common/result.h"

#include <string>
#include <string_view>
#include <vector>

namespace kestrelle {

class DriveMap;

// The subfolders of a drive-letter folder ("c:\pics"), through driveMap().
Result<std::vector<std::string>> listFolders(std::string_view dosFolder);
// The files of a drive-letter folder that match `patterns` (see matchesPattern).
Result<std::vector<std::string>> listFiles(std::string_view dosFolder, std::string_view patterns);

// The same over a given map.
Result<std::vector<std::string>> listFolders(const DriveMap& map, std::string_view dosFolder);
Result<std::vector<std::string>> listFiles(const DriveMap& map, std::string_view dosFolder,
                                           std::string_view patterns);

// Whether a name matches one of the masks of `patterns`, separated by ';'
// ("*.bmp;*.ico;*.wmf;*.rle"), without regard to case. In a mask '*' stands
// for any run of characters and '?' for exactly one; blanks around a mask are
// ignored. "*.*" matches every name, as it always has, dot or not. A pattern
// with no mask at all matches every name.
bool matchesPattern(std::string_view name, std::string_view patterns);

}  // namespace kestrelle
