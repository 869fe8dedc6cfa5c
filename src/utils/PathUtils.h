#pragma once

#include <string>

namespace KRN {

// Names from data that become part of a file path.
namespace PathUtils {

// A name that stays one plain file-name part inside its folder: not empty,
// not ".", no path separator ('/' or '\\', which also rules out absolute paths) and
// no "..". Level, environment and package names must be such names before
// they are joined into paths.
bool isPlainName(const char* name);

// Makes a plain name of any text (a user or persona name, a name read from a
// user's file): separators, leading dots and a dot after a dot become '_';
// the empty text becomes "_". A plain name stays as it is.
std::string plainName(const char* text);

} // namespace PathUtils

} // namespace KRN
