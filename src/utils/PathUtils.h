#pragma once

namespace KRN {

// Names from data that become part of a file path.
namespace PathUtils {

// A name that stays one plain file-name part inside its folder: not empty,
// no path separator ('/' or '\\', which also rules out absolute paths) and
// no "..". Level, environment and package names must be such names before
// they are joined into paths.
bool isPlainName(const char* name);

} // namespace PathUtils

} // namespace KRN
