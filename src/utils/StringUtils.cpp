#include "utils/StringUtils.h"

namespace KRN::StringUtils {

char* copy(const char* text)
{
    if (!text)
        return nullptr;
    size_t n = std::strlen(text);
    char* out = new char[n + 1];
    std::memcpy(out, text, n + 1);
    return out;
}

} // namespace KRN::StringUtils
