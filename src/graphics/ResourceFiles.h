#pragma once

#include <string>

namespace KRN {

// The file part of reading a resource element, shared by the managers whose
// files live in a folder per kind (shaders, textures, atlases, fonts, sounds).
namespace ResourceFiles {

// A file name from a resource element may name subfolders of its kind's
// folder but never leave it: not empty, not absolute, no ".." part, no
// backslash.
bool staysInsideFolder(const char* fileName);

// primaryFolder followed by fileName when that file exists, otherwise
// fallbackFolder followed by fileName (unchecked). Both folders end in the
// kind's folder name and a slash. A name that would leave the folder gives
// an empty path and a log line.
std::string resolve(const char* primaryFolder, const char* fallbackFolder, const char* fileName);

// What writers save of a resolved path: the part after its last occurrence
// of `folder` (for example "/textures/"), or the whole path without one.
const char* relativeToFolder(const char* path, const char* folder);

} // namespace ResourceFiles

} // namespace KRN
