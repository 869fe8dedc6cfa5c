#include "utils/StringUtils.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <locale>

// Numbers are written through printf formats that come from the value-type
// table or from a property's precision hint. Before use, a format is checked
// to hold exactly one conversion of the value's kind and is rebuilt with the
// length modifier the value needs (so "%u" prints a u64 in full); anything
// else falls back to the kind's default. Reading follows the C library:
// integers as by atoi (strtoll, then cut to the width), 64-bit unsigned by
// strtoull so the whole range reads back, floats by strtod.

namespace KRN::StringUtils {

namespace {

bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

const char* skipSpace(const char* p)
{
    while (*p && isSpace(*p))
        ++p;
    return p;
}

// ---- Number formats

enum class Kind { Signed32, Unsigned32, Signed64, Unsigned64, Floating };

// True when the text from `p` on holds no conversion (only "%%" pairs).
bool onlyLiteral(const char* p)
{
    for (; *p; ++p)
        if (*p == '%') {
            if (p[1] != '%')
                return false;
            ++p;
        }
    return true;
}

// A checked number format: `text` holds exactly one conversion, `conversion`.
struct NumberFormat {
    const char* text;
    char conversion;
};

// Rebuilds the one conversion of `format` for the kind into `scratch`, or
// gives `fallback` (whose conversion is its last character) when `format`
// does not hold exactly one numeric conversion.
NumberFormat numberFormat(const char* format, Kind kind, const char* fallback, char* scratch, size_t size)
{
    NumberFormat failed{fallback, fallback[std::strlen(fallback) - 1]};
    if (!format || !*format)
        return failed;
    const char* start = format;
    while (*start && !(start[0] == '%' && start[1] != '%'))
        start += (start[0] == '%') ? 2 : 1;
    if (!*start)
        return failed;
    const char* p = start + 1;
    while (*p && std::strchr("-+ #0", *p))
        ++p;
    while (std::isdigit(static_cast<unsigned char>(*p)))
        ++p;
    if (*p == '.') {
        ++p;
        while (std::isdigit(static_cast<unsigned char>(*p)))
            ++p;
    }
    const char* specEnd = p; // flags, width and precision end here
    while (*p && std::strchr("hlLqjzt", *p))
        ++p;
    char conversion = *p;
    bool integer = kind != Kind::Floating;
    bool valid = conversion && std::strchr(integer ? "diuxXo" : "fFeEgGaA", conversion);
    if (!valid || !onlyLiteral(p + 1))
        return failed;
    if ((kind == Kind::Unsigned32 || kind == Kind::Unsigned64) && (conversion == 'd' || conversion == 'i'))
        conversion = 'u';
    const char* length = (kind == Kind::Signed64 || kind == Kind::Unsigned64) ? "ll" : "";
    int n = std::snprintf(scratch, size, "%.*s%s%c%s", static_cast<int>(specEnd - format), format, length,
                          conversion, p + 1);
    if (n < 0 || static_cast<size_t>(n) >= size)
        return failed;
    return {scratch, conversion};
}

// Appends printf output of any length.
template <typename V>
void appendFormatted(std::string& out, const char* format, V value)
{
    char buffer[128];
    int n = std::snprintf(buffer, sizeof buffer, format, value);
    if (n < 0)
        return;
    if (static_cast<size_t>(n) < sizeof buffer) {
        out.append(buffer, static_cast<size_t>(n));
        return;
    }
    size_t at = out.size();
    out.resize(at + static_cast<size_t>(n) + 1);
    std::snprintf(out.data() + at, static_cast<size_t>(n) + 1, format, value);
    out.resize(at + static_cast<size_t>(n));
}

template <typename V>
void writeInteger(std::string& out, V value, const char* format)
{
    constexpr bool wide = sizeof(V) == 8;
    constexpr bool isSigned = std::is_signed_v<V>;
    constexpr Kind kind = isSigned ? (wide ? Kind::Signed64 : Kind::Signed32)
                                   : (wide ? Kind::Unsigned64 : Kind::Unsigned32);
    const char* fallback = wide ? (isSigned ? "%lli" : "%llu") : (isSigned ? "%i" : "%u");
    char scratch[48];
    NumberFormat f = numberFormat(format, kind, fallback, scratch, sizeof scratch);
    // A signed value under an unsigned conversion passes as its unsigned twin.
    bool asUnsigned = f.conversion != 'd' && f.conversion != 'i';
    if constexpr (wide) {
        if (asUnsigned)
            appendFormatted(out, f.text, static_cast<unsigned long long>(value));
        else
            appendFormatted(out, f.text, static_cast<long long>(value));
    } else {
        if (asUnsigned)
            appendFormatted(out, f.text, static_cast<unsigned int>(value));
        else
            appendFormatted(out, f.text, static_cast<int>(value));
    }
}

// Drops trailing zeros after a decimal point, keeping one digit after it.
void trimZeros(std::string& out, size_t from)
{
    size_t point = out.find('.', from);
    if (point == std::string::npos)
        return;
    for (size_t i = point + 1; i < out.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(out[i])))
            return; // an exponent or other text: leave it as printed
    size_t end = out.size();
    while (end > point + 1 && out[end - 1] == '0')
        --end;
    if (end == point + 1)
        ++end; // "2." -> "2.0"
    out.resize(end);
}

// A value that prints as zero prints without a sign: a zero reads back
// unsigned, so "-0.0" would not survive a save and a load.
void dropSignOfZero(std::string& out, size_t from)
{
    if (from >= out.size() || out[from] != '-')
        return;
    for (size_t i = from + 1; i < out.size(); ++i)
        if (out[i] != '0' && out[i] != '.')
            return;
    out.erase(from, 1);
}

// The precision of a plain "%.Nf" / "%.Nlf" format, or -1 for any other.
int plainFixedPrecision(const char* format)
{
    if (!format || format[0] != '%' || format[1] != '.')
        return -1;
    const char* p = format + 2;
    int precision = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)) && precision < 100; ++p)
        precision = precision * 10 + (*p - '0');
    if (*p == 'l')
        ++p;
    return (p[0] == 'f' && p[1] == '\0' && p > format + 2) ? precision : -1;
}

} // namespace

void writeFloating(std::string& out, double value, const char* format, const char* fallback)
{
    // The common formats go through to_chars, which prints exactly what
    // printf prints (the C locale) at a fraction of its cost.
    if (int precision = plainFixedPrecision(format ? format : fallback); precision >= 0) {
        char buffer[512];
        auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
        if (error == std::errc()) {
            size_t at = out.size();
            out.append(buffer, end);
            trimZeros(out, at);
            dropSignOfZero(out, at);
            return;
        }
    }
    char scratch[48];
    NumberFormat f = numberFormat(format, Kind::Floating, fallback, scratch, sizeof scratch);
    size_t at = out.size();
    appendFormatted(out, f.text, value);
    trimZeros(out, at);
    dropSignOfZero(out, at);
}

namespace {

thread_local bool t_exactFloats = false;

} // namespace

ExactFloats::ExactFloats() : m_was(t_exactFloats) { t_exactFloats = true; }
ExactFloats::~ExactFloats() { t_exactFloats = m_was; }
bool ExactFloats::on() { return t_exactFloats; }

void writeFloatingExact(std::string& out, double value, const char* format, const char* fallback,
                        const std::function<bool(double read)>& same)
{
    const size_t at = out.size();
    writeFloating(out, value, format, fallback);
    if (!std::isfinite(value) || same(readDouble(out.c_str() + at)))
        return;
    const int precision = std::max(plainFixedPrecision(format ? format : fallback), 0);
    // Enough decimals for the least float, far past where a double stops.
    for (int p = precision + 1; p <= 200; ++p) {
        char buffer[512];
        auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, p);
        if (error != std::errc())
            return;
        out.resize(at);
        out.append(buffer, end);
        trimZeros(out, at);
        dropSignOfZero(out, at);
        if (same(readDouble(out.c_str() + at)))
            return;
    }
}

namespace {

// ---- Scalar readers

long long readLongLong(const char* text) { return text ? std::strtoll(text, nullptr, 10) : 0; }

template <typename V>
V readIntegerAs(const char* text)
{
    if constexpr (std::is_same_v<V, unsigned long long> || std::is_same_v<V, unsigned long>)
        return text ? static_cast<V>(std::strtoull(text, nullptr, 10)) : 0;
    else
        return static_cast<V>(readLongLong(text));
}

// Plain decimals ("-12.75", "3", ".5") of at most 2^53 in their digits and
// at most 22 decimals are exact as one division of two exact doubles, which
// rounds as strtod does; everything else (exponents, hex, inf, long digit
// runs, no digits) goes to strtod.
bool readPlainDecimal(const char* p, double& value)
{
    static constexpr double Powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr uint64_t MaxExact = uint64_t(1) << 53;
    p = skipSpace(p);
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    uint64_t digits = 0;
    int decimals = 0;
    bool any = false;
    bool point = false;
    for (;; ++p) {
        if (*p >= '0' && *p <= '9') {
            digits = digits * 10 + uint64_t(*p - '0');
            if (digits > MaxExact)
                return false;
            any = true;
            if (point && ++decimals > 22)
                return false;
        } else if (*p == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    // "0x…" stops at the x above and comes here as a letter; so do "e" and "p".
    if (!any || std::isalpha(static_cast<unsigned char>(*p)))
        return false;
    const double magnitude = double(digits) / Powers[decimals];
    value = negative ? -magnitude : magnitude;
    return true;
}

} // namespace

// A zero reads without its sign: a save leaves out a value equal to its
// default, and -0 equals 0, so a signed zero would not come back.
double readDouble(const char* text)
{
    if (!text)
        return 0.0;
    double value;
    if (!readPlainDecimal(text, value))
        value = std::strtod(text, nullptr);
    return value == 0.0 ? 0.0 : value;
}

namespace {

// One boolean component: its token up to the separator, without surrounding
// blanks, is exactly "true".
bool readBoolToken(const char* p, char separator)
{
    p = skipSpace(p);
    const char* end = scanNextToken(p, separator);
    while (end > p && isSpace(end[-1]))
        --end;
    return end - p == 4 && std::strncmp(p, "true", 4) == 0;
}

template <typename C>
C readComponent(const char* p, char separator)
{
    if constexpr (std::is_same_v<C, bool>)
        return readBoolToken(p, separator);
    else if constexpr (std::is_same_v<C, float>)
        return static_cast<float>(readDouble(p));
    else
        return readIntegerAs<C>(p);
}

template <glm::length_t N, typename C>
void readVector(const char* text, char separator, glm::vec<N, C>& value)
{
    const char* p = text ? text : "";
    for (glm::length_t i = 0; i < N; ++i) {
        // Blanks before a component are padding, never a component of their
        // own: a run of them would otherwise end the component read again.
        p = skipSpace(p);
        if (!*p) {
            value[i] = C{};
            continue;
        }
        value[i] = readComponent<C>(p, separator);
        p = scanNextToken(p, separator);
        if (*p)
            ++p;
    }
}

template <glm::length_t N, typename C>
void writeVector(std::string& out, const glm::vec<N, C>& value, const char* format)
{
    for (glm::length_t i = 0; i < N; ++i) {
        if (i)
            out += ' ';
        write(out, value[i], format);
    }
}

// Calls `piece(begin, end)` for each element of a list; a separator at the
// very end adds no element, a null or empty text none at all.
template <typename F>
void forEachPiece(const char* text, char separator, F piece)
{
    if (!text || !*text)
        return;
    char sep = separator == ' ' ? ',' : separator;
    const char* p = text;
    while (true) {
        const char* end = scanNextToken(p, sep);
        piece(p, end);
        if (!*end || !end[1])
            return;
        p = end + 1;
    }
}

template <typename E, typename R>
void readList(const char* text, char separator, std::vector<E>& value, R readOne)
{
    value.clear();
    std::string element;
    forEachPiece(text, separator, [&](const char* begin, const char* end) {
        element.assign(begin, end);
        value.push_back(readOne(element.c_str()));
    });
}

template <typename E, typename W>
void writeList(std::string& out, const std::vector<E>& value, const char* joint, W writeOne)
{
    for (size_t i = 0; i < value.size(); ++i) {
        if (i)
            out += joint;
        writeOne(value[i]);
    }
}

} // namespace

char* copy(const char* text)
{
    if (!text)
        return nullptr;
    size_t n = std::strlen(text);
    char* out = new char[n + 1];
    std::memcpy(out, text, n + 1);
    return out;
}

// ---- Text to value ----------------------------------------------------------

void read(const char* text, char, bool& value) { value = text && std::strcmp(text, "true") == 0; }
void read(const char* text, char, int8_t& value) { value = readIntegerAs<int8_t>(text); }
void read(const char* text, char, uint8_t& value) { value = readIntegerAs<uint8_t>(text); }
void read(const char* text, char, int16_t& value) { value = readIntegerAs<int16_t>(text); }
void read(const char* text, char, uint16_t& value) { value = readIntegerAs<uint16_t>(text); }
void read(const char* text, char, int32_t& value) { value = readIntegerAs<int32_t>(text); }
void read(const char* text, char, uint32_t& value) { value = readIntegerAs<uint32_t>(text); }
void read(const char* text, char, long& value) { value = readIntegerAs<long>(text); }
void read(const char* text, char, unsigned long& value) { value = readIntegerAs<unsigned long>(text); }
void read(const char* text, char, long long& value) { value = readIntegerAs<long long>(text); }
void read(const char* text, char, unsigned long long& value) { value = readIntegerAs<unsigned long long>(text); }
void read(const char* text, char, float& value) { value = static_cast<float>(readDouble(text)); }
void read(const char* text, char, double& value) { value = readDouble(text); }
void read(const char* text, char, std::string& value) { value = text ? text : ""; }
void read(const char* text, char, Symbol& value) { value = Symbolize(text); }
void read(const char* text, char, FixedSymbol& value) { value = FixedSymbolize(text); }
void read(const char* text, char separator, V2f& value) { readVector(text, separator, value); }
void read(const char* text, char separator, V3f& value) { readVector(text, separator, value); }
void read(const char* text, char separator, V4f& value) { readVector(text, separator, value); }
void read(const char* text, char separator, V2i& value) { readVector(text, separator, value); }
void read(const char* text, char separator, V3i& value) { readVector(text, separator, value); }
void read(const char* text, char separator, V2u& value) { readVector(text, separator, value); }
void read(const char* text, char separator, V3u& value) { readVector(text, separator, value); }
void read(const char* text, char separator, V2bool& value) { readVector(text, separator, value); }
void read(const char* text, char separator, V3bool& value) { readVector(text, separator, value); }
void read(const char* text, char separator, V4bool& value) { readVector(text, separator, value); }

void read(const char* text, char separator, std::vector<Symbol>& value)
{
    readList(text, separator, value, [](const char* piece) { return Symbolize(piece); });
}

void read(const char* text, char separator, std::vector<FixedSymbol>& value)
{
    readList(text, separator, value, [](const char* piece) {
        std::string trimmed = piece;
        char* begin = trim(trimmed.data());
        return FixedSymbolize(begin);
    });
}

void read(const char* text, char separator, std::vector<uint8_t>& value)
{
    readList(text, separator, value, [](const char* piece) { return readIntegerAs<uint8_t>(piece); });
}

void read(const char* text, char separator, std::vector<int32_t>& value)
{
    readList(text, separator, value, [](const char* piece) { return readIntegerAs<int32_t>(piece); });
}

void read(const char* text, char separator, std::vector<float>& value)
{
    readList(text, separator, value, [](const char* piece) { return static_cast<float>(readDouble(piece)); });
}

void read(const char* text, char separator, std::vector<V2f>& value)
{
    readList(text, separator, value, [](const char* piece) {
        V2f v;
        readVector(piece, ' ', v);
        return v;
    });
}

// ---- Value to text ----------------------------------------------------------

void write(std::string& out, bool value, const char*) { out += value ? "true" : "false"; }
void write(std::string& out, int8_t value, const char* format) { writeInteger(out, value, format); }
void write(std::string& out, uint8_t value, const char* format) { writeInteger(out, value, format); }
void write(std::string& out, int16_t value, const char* format) { writeInteger(out, value, format); }
void write(std::string& out, uint16_t value, const char* format) { writeInteger(out, value, format); }
void write(std::string& out, int32_t value, const char* format) { writeInteger(out, value, format); }
void write(std::string& out, uint32_t value, const char* format) { writeInteger(out, value, format); }
void write(std::string& out, long value, const char* format) { writeInteger(out, value, format); }
void write(std::string& out, unsigned long value, const char* format) { writeInteger(out, value, format); }
void write(std::string& out, long long value, const char* format) { writeInteger(out, value, format); }
void write(std::string& out, unsigned long long value, const char* format) { writeInteger(out, value, format); }
void write(std::string& out, float value, const char* format)
{
    if (ExactFloats::on())
        writeFloatingExact(out, value, format, "%.3f", [value](double read) { return float(read) == value; });
    else
        writeFloating(out, value, format, "%.3f");
}

void write(std::string& out, double value, const char* format)
{
    if (ExactFloats::on())
        writeFloatingExact(out, value, format, "%.6lf", [value](double read) { return read == value; });
    else
        writeFloating(out, value, format, "%.6lf");
}
void write(std::string& out, const std::string& value, const char*) { out += value; }
void write(std::string& out, const char* value, const char*) { out += value ? value : ""; }
void write(std::string& out, Symbol value, const char*) { out += value.c_str(); }
void write(std::string& out, const V2f& value, const char* format) { writeVector(out, value, format); }
void write(std::string& out, const V3f& value, const char* format) { writeVector(out, value, format); }
void write(std::string& out, const V4f& value, const char* format) { writeVector(out, value, format); }
void write(std::string& out, const V2i& value, const char* format) { writeVector(out, value, format); }
void write(std::string& out, const V3i& value, const char* format) { writeVector(out, value, format); }
void write(std::string& out, const V2u& value, const char* format) { writeVector(out, value, format); }
void write(std::string& out, const V3u& value, const char* format) { writeVector(out, value, format); }
void write(std::string& out, const V2bool& value, const char* format) { writeVector(out, value, format); }
void write(std::string& out, const V3bool& value, const char* format) { writeVector(out, value, format); }
void write(std::string& out, const V4bool& value, const char* format) { writeVector(out, value, format); }

void write(std::string& out, const M33f& value, const char* format)
{
    for (glm::length_t c = 0; c < 3; ++c) {
        if (c)
            out += ' ';
        writeVector(out, value[c], format);
    }
}

// A separator at the very end adds no element when read: an empty last
// element gets a second one, so it reads back.
template <typename S>
void writeNames(std::string& out, const std::vector<S>& value)
{
    writeList(out, value, ",", [&out](S s) { out += s.c_str(); });
    if (!value.empty() && value.back().empty())
        out += ',';
}

void write(std::string& out, const std::vector<Symbol>& value, const char*) { writeNames(out, value); }
void write(std::string& out, const std::vector<FixedSymbol>& value, const char*) { writeNames(out, value); }

void write(std::string& out, const std::vector<uint8_t>& value, const char* format)
{
    writeList(out, value, ", ", [&](uint8_t v) { write(out, v, format); });
}

void write(std::string& out, const std::vector<int32_t>& value, const char* format)
{
    writeList(out, value, ", ", [&](int32_t v) { write(out, v, format); });
}

void write(std::string& out, const std::vector<float>& value, const char* format)
{
    writeList(out, value, ", ", [&](float v) { write(out, v, format); });
}

void write(std::string& out, const std::vector<V2f>& value, const char* format)
{
    writeList(out, value, ", ", [&](const V2f& v) { write(out, v, format); });
}

char* copyBounded(char* buffer, size_t size, const std::string& text)
{
    if (!buffer || size == 0)
        return buffer;
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return buffer;
}

// ---- Tokens and texts -------------------------------------------------------

const char* scanNextToken(const char* text, char c)
{
    if (!text)
        return nullptr;
    while (*text && *text != c)
        ++text;
    return text;
}

const char* scanLastToken(const char* text, char c)
{
    if (!text || !c)
        return nullptr;
    return std::strrchr(text, c);
}

int lastSubstringPosition(const char* text, const char* pattern)
{
    if (!text || !pattern || !*pattern)
        return -1;
    size_t n = std::strlen(text);
    size_t m = std::strlen(pattern);
    if (m > n)
        return -1;
    for (size_t i = n - m + 1; i-- > 0;)
        if (std::memcmp(text + i, pattern, m) == 0)
            return static_cast<int>(i);
    return -1;
}

bool hasToken(const char* text, char c) { return text && c && std::strchr(text, c); }

bool startsWith(const char* text, const char* prefix)
{
    return text && prefix && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool equals(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

bool contains(const char* text, const char* pattern) { return text && pattern && std::strstr(text, pattern); }

bool contains(const std::vector<Symbol>& symbols, Symbol symbol)
{
    for (const Symbol& s : symbols)
        if (s == symbol)
            return true;
    return false;
}

char* trim(char* text)
{
    if (!text)
        return nullptr;
    while (*text && isSpace(*text))
        ++text;
    char* end = text + std::strlen(text);
    while (end > text && isSpace(end[-1]))
        *--end = '\0';
    return text;
}

namespace {

// The character at `p`: its length (a UTF-8 sequence counts whole) and
// whether it is a letter or digit. Beyond ASCII only blanks and punctuation
// are none: Latin-1's (U+00A0 to U+00BF, U+00D7, U+00F7) and the general
// punctuation block (U+2000 to U+206F: typographic quotes, dashes, ellipsis,
// spaces). A byte that is not UTF-8 counts as a letter: it is kept.
std::pair<unsigned, bool> character(const char* p)
{
    const auto byte = static_cast<unsigned char>(*p);
    if (byte < 0x80)
        return {1, std::isalnum(byte) != 0};
    unsigned length = 0;
    const uint32_t code = decodeUTF8Char(p, length);
    if (code == InvalidCodePoint)
        return {1, true};
    const bool punctuation = (code >= 0xA0 && code <= 0xBF) || code == 0xD7 || code == 0xF7 ||
                             (code >= 0x2000 && code <= 0x206F);
    return {length, !punctuation};
}

} // namespace

std::string trim(const char* text)
{
    if (!text)
        return {};
    // From the first letter or digit to the end of the last one.
    const char* begin = nullptr;
    const char* end = nullptr;
    for (const char* p = text; *p;) {
        const auto [length, letter] = character(p);
        if (letter) {
            begin = begin ? begin : p;
            end = p + length;
        }
        p += length;
    }
    return begin ? std::string(begin, end) : std::string();
}

const char* ltrim(const char* text) { return text ? skipSpace(text) : nullptr; }

bool isWordCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; }

std::vector<std::string> splitString(const char* text, const char* delimiters, bool trimPieces)
{
    std::vector<std::string> pieces;
    if (!text)
        return pieces;
    if (!delimiters)
        delimiters = "";
    const char* p = text;
    while (*p) {
        size_t length = std::strcspn(p, delimiters);
        const char* begin = p;
        const char* end = p + length;
        p = end + std::strspn(end, delimiters);
        if (trimPieces) {
            while (begin < end && (*begin == ' ' || *begin == '\t'))
                ++begin;
            while (end > begin && (end[-1] == ' ' || end[-1] == '\t'))
                --end;
        }
        if (end > begin)
            pieces.emplace_back(begin, end);
    }
    return pieces;
}

uint32_t decodeUTF8Char(const char* text, unsigned& length)
{
    length = 1;
    if (!text) {
        length = 0;
        return InvalidCodePoint;
    }
    auto byte = [text](unsigned i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(0);
    if (lead < 0x80)
        return lead;
    unsigned count;
    uint32_t code;
    if ((lead & 0xE0) == 0xC0) {
        code = lead & 0x1F;
        if (code < 2)
            return InvalidCodePoint; // overlong lead 0xC0 / 0xC1
        count = 2;
    } else if ((lead & 0xF0) == 0xE0) {
        code = lead & 0x0F;
        count = 3;
    } else if ((lead & 0xF8) == 0xF0) {
        code = lead & 0x07;
        count = 4;
    } else {
        return InvalidCodePoint;
    }
    // A zero terminator is no continuation byte, so nothing past it is read.
    for (unsigned i = 1; i < count; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return InvalidCodePoint;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    length = count;
    return code;
}

std::string stripNonASCII(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x80)
            out += c;
    return out;
}

char* append(char* buffer, size_t size, std::initializer_list<const char*> texts)
{
    if (!buffer || size == 0)
        return buffer;
    size_t used = strnlen(buffer, size);
    if (used == size) { // not terminated inside its size: cut it
        buffer[size - 1] = '\0';
        return buffer;
    }
    for (const char* text : texts) {
        if (!text)
            continue;
        size_t n = std::strlen(text);
        size_t room = size - 1 - used;
        if (n > room)
            n = room;
        std::memcpy(buffer + used, text, n);
        used += n;
    }
    buffer[used] = '\0';
    return buffer;
}

bool hasWord(const char* list, const char* word)
{
    if (!list || !word || !*word)
        return false;
    const size_t length = std::strlen(word);
    for (const char* at = list; (at = std::strstr(at, word)) != nullptr; at += length) {
        const bool starts = at == list || at[-1] == ' ';
        const bool ends = at[length] == '\0' || at[length] == ' ';
        if (starts && ends)
            return true;
    }
    return false;
}

std::wstring StringToUnicode(const std::string& text)
{
    const auto& facet = std::use_facet<std::ctype<wchar_t>>(std::locale());
    std::wstring wide(text.size(), L'\0');
    facet.widen(text.data(), text.data() + text.size(), wide.data());
    return wide;
}

std::string UnicodeToString(const std::wstring& text)
{
    const auto& facet = std::use_facet<std::ctype<wchar_t>>(std::locale());
    std::string narrow(text.size(), '\0');
    facet.narrow(text.data(), text.data() + text.size(), ' ', narrow.data());
    return narrow;
}

} // namespace KRN::StringUtils
