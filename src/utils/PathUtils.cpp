/*
 * Checks a name for use as one path part, or repairs it character by character.
 */
#include "utils/PathUtils.h"

#include <cstring>

namespace KRN::PathUtils {

bool isPlainName(const char* name)
{
    return name && *name && std::strcmp(name, ".") != 0 && !std::strchr(name, '/') && !std::strchr(name, '\\') &&
           !std::strstr(name, "..");
}

std::string plainName(const char* text)
{
    std::string name = text ? text : "";
    bool leading = true;
    for (size_t i = 0; i < name.size(); ++i) {
        char& c = name[i];
        // Sees earlier replacements: "a...b" becomes "a._.b", as the third dot then follows '_'.
        // Testing `leading` first keeps i - 1 from underflowing at 0.
        if (c == '/' || c == '\\' || (c == '.' && (leading || name[i - 1] == '.')))
            c = '_';
        else
            leading = false;
    }
    return name.empty() ? "_" : name;
}

} // namespace KRN::PathUtils
