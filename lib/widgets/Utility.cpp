/*
 * Formats and narrows wide text, splits strings and turns them into numbers or flags. Floats
 * builds on Split and Float, so Split's rules for empty pieces decide which lists it accepts.
 */
#include "widgets/Utility.h"

#include <cstdarg>
#include <cstdlib>
#include <cwchar>
#include <locale>

namespace Widgets::Utility {

namespace {
constexpr size_t FORMAT_BUFFER = 4096;
}

UnicodeString Format(const wchar_t* format, ...)
{
    // Formatted into a large enough buffer first: vswprintf gives no promise
    // about the buffer's content when the result does not fit.
    std::vector<wchar_t> buffer(FORMAT_BUFFER);
    for (;;) {
        // Each attempt needs a fresh va_start, since vswprintf uses up the argument list.
        va_list args;
        va_start(args, format);
        const int written = std::vswprintf(buffer.data(), buffer.size(), format, args);
        va_end(args);
        if (written >= 0)
            break;
        // A failure that more room cannot mend (a bad format or character):
        // nothing is returned.
        if (buffer.size() >= (1u << 20)) {
            buffer[0] = L'\0';
            break;
        }
        // The buffer grows from 4096 to 1048576 in four steps, so a lasting failure ends after
        // five attempts.
        buffer.assign(buffer.size() * 4, L'\0');
    }
    UnicodeString result(buffer.data());
    if (result.size() > FORMAT_BUFFER - 1)
        result.resize(FORMAT_BUFFER - 1);
    return result;
}

String UnicodeToString(const UnicodeString& text)
{
    // The global locale still holds the facet after this temporary locale is gone.
    const auto& ctype = std::use_facet<std::ctype<wchar_t>>(std::locale());
    String out(text.size(), ' ');
    ctype.narrow(text.data(), text.data() + text.size(), ' ', out.data());
    return out;
}

namespace Strings {

void Split(const String& text, const String& separator, std::vector<String>& out, bool leave)
{
    // An empty separator would be found at the same place forever, so the text goes out whole.
    if (separator.empty()) {
        out.push_back(text);
        return;
    }
    size_t start = 0;
    bool first = true;
    for (;;) {
        const size_t at = text.find(separator, start);
        // Splitting "a,b" at the comma gives "a" and "b"; with leave, stepping back over the
        // separator makes the second piece ",b".
        const size_t from = leave && !first ? start - separator.size() : start;
        if (at == String::npos) {
            out.push_back(text.substr(from));
            return;
        }
        out.push_back(text.substr(from, at - from));
        start = at + separator.size();
        first = false;
    }
}

namespace To {

int Int(const String& text) { return text.empty() ? 0 : std::atoi(text.c_str()); }

float Float(const String& text) { return text.empty() ? 0.0f : static_cast<float>(std::atof(text.c_str())); }

bool Bool(const String& text)
{
    if (text.empty())
        return false;
    switch (text[0]) {
    case '0':
    case 'F':
    case 'f':
    case 'N':
    case 'n':
        return false;
    default:
        return true;
    }
}

bool Floats(const String& text, float* out, int count)
{
    std::vector<String> pieces;
    Split(text, " ", pieces);
    // Two blanks in a row make an empty piece, so "1  2" has three pieces and fails for a count of
    // 2. Split gives at least one piece, so a count of 0 fails too.
    if (count < 0 || pieces.size() != static_cast<size_t>(count))
        return false;
    for (size_t i = 0; i < pieces.size(); ++i)
        out[i] = Float(pieces[i]);
    return true;
}

} // namespace To

} // namespace Strings

} // namespace Widgets::Utility
