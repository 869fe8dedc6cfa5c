#pragma once

#include <cstring>

namespace KRN {

namespace StringUtils {

// Orders texts byte-wise, a null text before every other.
struct Comparitor {
    using is_transparent = void;
    bool operator()(const char* a, const char* b) const
    {
        if (!a)
            return b != nullptr;
        if (!b)
            return false;
        return std::strcmp(a, b) < 0;
    }
};

// A heap copy of exactly the text and its terminator (delete[] frees it).
char* copy(const char* text);

} // namespace StringUtils

} // namespace KRN
