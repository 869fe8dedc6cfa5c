#pragma once

#include "utils/SafeFormat.h"

#include <string>

namespace KRN {

// The active language's translation of key, or key itself when it has none
// or no language is active.
const char* Translate(const char* key);

// Formats an already translated text with the arguments. Translations are
// data: a text whose conversions do not fit the arguments (or that asks for
// "%n") is logged and returned as it is, unformatted.
std::string FormatLocalized(const char* key, const char* text, const FormatArg* args, size_t count);

// Translates key with the active language and formats the result
// printf-style with the arguments, checked against them as above.
template <typename... Args>
std::string LocalizedString(const char* key, const Args&... args)
{
    const FormatArg list[] = {FormatArg(args)..., FormatArg()};
    return FormatLocalized(key, Translate(key), list, sizeof...(Args));
}

} // namespace KRN
