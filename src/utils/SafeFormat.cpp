/*
 * Expands a printf-style text one conversion at a time, so that the text as a whole never reaches
 * printf. format copies the literal runs, readSpec parses and rebuilds each conversion, fits
 * compares it with the next argument's kind, and appendOne prints it. The `next` index is shared
 * between them: a "*" takes its argument first, and the value comes after it.
 */
#include "utils/SafeFormat.h"

#include <cstdio>
#include <cstring>

namespace KRN::SafeFormat {

namespace {

// One conversion, rebuilt for a single snprintf call with one argument: the
// flags, width and precision as written ("*" replaced by the argument's
// value), the length the argument needs, and the conversion character.
struct Spec {
    std::string text;
    char conversion = 0;
    // The kind the value's argument must have; format compares it before anything is printed.
    FormatArg::Kind wants = FormatArg::Kind::None;
};

enum class Length { None, Char, Short, Long, LongLong, Wide64, LongDouble };

bool isFlag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0' || c == '\''; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Widths and precisions beyond this are refused: data must not make a
// single conversion print megabytes.
constexpr long MaxWidth = 4096;

// Reads "*" (taking an int argument) or digits; appends them to the directive.
bool readNumber(const char*& p, std::string& directive, const FormatArg* args, size_t count, size_t& next)
{
    if (*p == '*') {
        if (next >= count || args[next].kind() != FormatArg::Kind::Int32)
            return false;
        const int32_t value = int32_t(args[next++].integer());
        // The sign of a width is kept: "%*d" with -8 becomes "%-8d", which aligns left as printf's
        // own star does.
        if (value > MaxWidth || value < -MaxWidth)
            return false;
        directive += std::to_string(value);
        ++p;
        return true;
    }
    long value = 0;
    while (isDigit(*p)) {
        value = value * 10 + (*p - '0');
        // Checked after each digit, so value stays at or below 4096 * 10 + 9 and a long digit run
        // cannot overflow it. No digits at all is fine too, since width is optional.
        if (value > MaxWidth)
            return false;
        directive += *p++;
    }
    return true;
}

Length readLength(const char*& p)
{
    switch (*p) {
    case 'h':
        ++p;
        // One more character decides between "h" and "hh"; "l" and "ll" work the same way below.
        if (*p == 'h') {
            ++p;
            return Length::Char;
        }
        return Length::Short;
    case 'l':
        ++p;
        if (*p == 'l') {
            ++p;
            return Length::LongLong;
        }
        return Length::Long;
    case 'q':
        ++p;
        return Length::LongLong;
    case 'j':
    case 'z':
    case 't':
        ++p;
        return Length::Wide64;
    case 'L':
        ++p;
        return Length::LongDouble;
    default:
        return Length::None;
    }
}

// Parses the conversion after a '%' (p points behind it). False when the
// text asks for something the arguments cannot give.
bool readSpec(const char*& p, Spec& directive, const FormatArg* args, size_t count, size_t& next)
{
    // The caller reuses one Spec for the whole text, so the previous conversion has to be cleared
    // first.
    directive.text.clear();
    directive.text.push_back('%');
    while (isFlag(*p))
        directive.text += *p++;
    if (!readNumber(p, directive.text, args, count, next))
        return false;
    // In "%1$d" the 1 has just been read as a width, so a positional argument first shows itself
    // at the '$'.
    if (*p == '$')
        return false; // positional arguments
    if (*p == '.') {
        directive.text += *p++;
        if (!readNumber(p, directive.text, args, count, next))
            return false;
    }
    const Length length = readLength(p);
    const char c = *p;
    // The text ends inside a conversion, as in "50%". Returning before the increment keeps p from
    // stepping past the terminator.
    if (!c)
        return false;
    ++p;
    directive.conversion = c;
    switch (c) {
    case 'd':
    case 'i':
    case 'u':
    case 'o':
    case 'x':
    case 'X':
        if (length == Length::LongDouble)
            return false;
        // All 64-bit lengths are rewritten to "ll" because appendOne passes a long long: "%ld" and
        // "%zd" both become "%lld", however wide long is on the platform.
        if (length == Length::Long || length == Length::LongLong || length == Length::Wide64) {
            directive.wants = FormatArg::Kind::Int64;
            directive.text += "ll";
        } else {
            directive.wants = FormatArg::Kind::Int32;
            // "hh" and "h" stay, so printf still narrows the value: 300 under "%hhu" prints 44.
            directive.text += length == Length::Char ? "hh" : length == Length::Short ? "h" : "";
        }
        break;
    case 'c':
        if (length != Length::None)
            return false; // wide characters
        directive.wants = FormatArg::Kind::Int32;
        break;
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
        // "%lf" is accepted but the 'l' is not written back; to printf it means the same as "%f".
        if (length != Length::None && length != Length::Long)
            return false;
        directive.wants = FormatArg::Kind::Double;
        break;
    case 's':
        if (length != Length::None)
            return false; // wide texts
        directive.wants = FormatArg::Kind::Text;
        break;
    case 'p':
        if (length != Length::None)
            return false;
        directive.wants = FormatArg::Kind::Pointer;
        break;
    default:
        return false; // "%n", "%m" and anything unknown
    }
    directive.text += c;
    return true;
}

void appendOne(std::string& out, const Spec& directive, const FormatArg& arg)
{
    const char* f = directive.text.c_str();
    auto print = [&](auto value) {
        // The first call only measures. Under "%5d", 42 gives n = 5; the string grows by 6 to hold
        // the terminator snprintf writes, then shrinks by 1 to drop it. An empty result or an
        // error appends nothing.
        int n = std::snprintf(nullptr, 0, f, value);
        if (n <= 0)
            return;
        const size_t at = out.size();
        out.resize(at + size_t(n) + 1);
        std::snprintf(out.data() + at, size_t(n) + 1, f, value);
        out.resize(at + size_t(n));
    };
    // The type passed through the variadic call must match the conversion: signed for 'd' and 'i',
    // int for 'c', unsigned for the rest. So -1 under "%x" goes in as a uint32_t and prints
    // ffffffff.
    const bool isSigned = directive.conversion == 'd' || directive.conversion == 'i';
    switch (directive.wants) {
    case FormatArg::Kind::Int32:
        if (isSigned || directive.conversion == 'c')
            print(int(int32_t(arg.integer())));
        else
            print(unsigned(uint32_t(arg.integer())));
        break;
    case FormatArg::Kind::Int64:
        // int64_t may be plain long on some platforms, so it is cast to the long long that "ll"
        // calls for.
        if (isSigned)
            print(static_cast<long long>(arg.integer()));
        else
            print(static_cast<unsigned long long>(arg.integer()));
        break;
    case FormatArg::Kind::Double:
        print(arg.floating());
        break;
    case FormatArg::Kind::Text:
        print(arg.text());
        break;
    case FormatArg::Kind::Pointer:
        print(arg.pointer());
        break;
    case FormatArg::Kind::None:
        break;
    }
}

bool fits(FormatArg::Kind wants, FormatArg::Kind has)
{
    if (wants == has)
        return true;
    // A text is a pointer too.
    return wants == FormatArg::Kind::Pointer && has == FormatArg::Kind::Text;
}

} // namespace

bool format(std::string& out, const char* text, const FormatArg* args, size_t count)
{
    if (!text)
        return false;
    std::string result;
    size_t next = 0;
    Spec directive;
    for (const char* p = text; *p;) {
        const char* percent = std::strchr(p, '%');
        if (!percent) {
            result.append(p);
            break;
        }
        result.append(p, size_t(percent - p));
        p = percent + 1;
        // "%%" prints one percent sign and uses up no argument.
        if (*p == '%') {
            result += '%';
            ++p;
            continue;
        }
        if (!readSpec(p, directive, args, count, next))
            return false;
        // Stars may have used up arguments in readSpec, so the bound is checked again here, before
        // args[next] is read. For "%*d" with 5 and 42, the star takes the 5, next is 1, and 42
        // prints as "   42".
        if (next >= count || !fits(directive.wants, args[next].kind()))
            return false;
        appendOne(result, directive, args[next++]);
    }
    // Output reaches `out` only once the whole text has passed, so a refusal halfway leaves no
    // partial text. It also keeps arguments that point into `out` valid while they are printed.
    out += result;
    return true;
}

} // namespace KRN::SafeFormat
