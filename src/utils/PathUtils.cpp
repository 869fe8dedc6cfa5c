#include "utils/PathUtils.h"

#include <cstring>

namespace KRN::PathUtils {

bool isPlainName(const char* name)
{
    return name && *name && !std::strchr(name, '/') && !std::strchr(name, '\\') && !std::strstr(name, "..");
}

} // namespace KRN::PathUtils
