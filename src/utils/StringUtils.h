#pragma once

#include "base/Symbol.h"
#include "math/Types.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace KRN {

// Text helpers of the engine: every value type to and from its text form,
// token scanning, trimming, splitting and UTF-8 decoding.
//
// Conversions never fail: unreadable numbers read as 0, booleans are true
// only for the exact text "true", missing vector components read as 0.
// Numbers are written with a printf format (null: the value type's default);
// a format that does not fit the value is replaced by that default, so a
// format can never read the wrong argument.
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

// ---- Text to value -------------------------------------------------------
// `separator` separates vector components; for arrays a blank stands for the
// comma. Arrays are emptied first.
void read(const char* text, char separator, bool& value);
void read(const char* text, char separator, int8_t& value);
void read(const char* text, char separator, uint8_t& value);
void read(const char* text, char separator, int16_t& value);
void read(const char* text, char separator, uint16_t& value);
void read(const char* text, char separator, int32_t& value);
void read(const char* text, char separator, uint32_t& value);
void read(const char* text, char separator, long& value);
void read(const char* text, char separator, unsigned long& value);
void read(const char* text, char separator, long long& value);
void read(const char* text, char separator, unsigned long long& value);
void read(const char* text, char separator, float& value);
void read(const char* text, char separator, double& value);
void read(const char* text, char separator, std::string& value);
void read(const char* text, char separator, Symbol& value);      // Symbolize
void read(const char* text, char separator, FixedSymbol& value); // FixedSymbolize
void read(const char* text, char separator, V2f& value);
void read(const char* text, char separator, V3f& value);
void read(const char* text, char separator, V4f& value);
void read(const char* text, char separator, V2i& value);
void read(const char* text, char separator, V3i& value);
void read(const char* text, char separator, V2u& value);
void read(const char* text, char separator, V3u& value);
void read(const char* text, char separator, V2bool& value);
void read(const char* text, char separator, V3bool& value);
void read(const char* text, char separator, V4bool& value);
void read(const char* text, char separator, std::vector<Symbol>& value);
void read(const char* text, char separator, std::vector<FixedSymbol>& value);
void read(const char* text, char separator, std::vector<uint8_t>& value);
void read(const char* text, char separator, std::vector<int32_t>& value);
void read(const char* text, char separator, std::vector<float>& value);
void read(const char* text, char separator, std::vector<V2f>& value);

template <typename T>
void to(T* value, const char* text, char separator = ' ')
{
    read(text, separator, *value);
}

template <typename T>
T to(const char* text, char separator = ' ')
{
    T value{};
    read(text, separator, value);
    return value;
}

// ---- Value to text -------------------------------------------------------
// `write` appends the text of the value to `out`.
void write(std::string& out, bool value, const char* format = nullptr);
void write(std::string& out, int8_t value, const char* format = nullptr);
void write(std::string& out, uint8_t value, const char* format = nullptr);
void write(std::string& out, int16_t value, const char* format = nullptr);
void write(std::string& out, uint16_t value, const char* format = nullptr);
void write(std::string& out, int32_t value, const char* format = nullptr);
void write(std::string& out, uint32_t value, const char* format = nullptr);
void write(std::string& out, long value, const char* format = nullptr);
void write(std::string& out, unsigned long value, const char* format = nullptr);
void write(std::string& out, long long value, const char* format = nullptr);
void write(std::string& out, unsigned long long value, const char* format = nullptr);
// Trailing zeros after the decimal point are dropped, keeping one digit: 2 -> "2.0".
void write(std::string& out, float value, const char* format = nullptr);
void write(std::string& out, double value, const char* format = nullptr);
void write(std::string& out, const std::string& value, const char* format = nullptr);
void write(std::string& out, const char* value, const char* format = nullptr);
void write(std::string& out, Symbol value, const char* format = nullptr);
void write(std::string& out, const V2f& value, const char* format = nullptr);
void write(std::string& out, const V3f& value, const char* format = nullptr);
void write(std::string& out, const V4f& value, const char* format = nullptr);
void write(std::string& out, const V2i& value, const char* format = nullptr);
void write(std::string& out, const V3i& value, const char* format = nullptr);
void write(std::string& out, const V2u& value, const char* format = nullptr);
void write(std::string& out, const V3u& value, const char* format = nullptr);
void write(std::string& out, const V2bool& value, const char* format = nullptr);
void write(std::string& out, const V3bool& value, const char* format = nullptr);
void write(std::string& out, const V4bool& value, const char* format = nullptr);
void write(std::string& out, const M33f& value, const char* format = nullptr); // three columns
void write(std::string& out, const std::vector<Symbol>& value, const char* format = nullptr);
void write(std::string& out, const std::vector<FixedSymbol>& value, const char* format = nullptr);
void write(std::string& out, const std::vector<uint8_t>& value, const char* format = nullptr);
void write(std::string& out, const std::vector<int32_t>& value, const char* format = nullptr);
void write(std::string& out, const std::vector<float>& value, const char* format = nullptr);
void write(std::string& out, const std::vector<V2f>& value, const char* format = nullptr);

// The text of a value as a new string.
template <typename T>
std::string from(const T& value, const char* format = nullptr)
{
    std::string out;
    write(out, value, format);
    return out;
}

// The text of a value in a caller's buffer of `size` bytes, cut to fit and
// always terminated; returns the buffer.
char* copyBounded(char* buffer, size_t size, const std::string& text);

template <typename T>
char* from(char* buffer, const T* value, size_t size, const char* format = nullptr)
{
    return copyBounded(buffer, size, from(*value, format));
}

// ---- Numbers -------------------------------------------------------------
// Appends the number by the printf format, or by `fallback` when the format
// is null or does not fit a floating value.
void writeFloating(std::string& out, double value, const char* format, const char* fallback);
// The number the text starts with (as strtod reads it), 0 for none; a zero
// reads without its sign.
double readDouble(const char* text);
// writeFloating, then as many more decimals as it takes for the text to read
// back (readDouble) as a number `same` takes for what was written: the
// shortest exact text at the format's digits or more.
void writeFloatingExact(std::string& out, double value, const char* format, const char* fallback,
                        const std::function<bool(double read)>& same);

// While one lives on this thread, float and double values are written
// exactly (writeFloatingExact): what a file keeps must read back as it was.
class ExactFloats {
public:
    ExactFloats();
    ~ExactFloats();
    ExactFloats(const ExactFloats&) = delete;
    ExactFloats& operator=(const ExactFloats&) = delete;
    static bool on();

private:
    bool m_was;
};

// ---- Tokens and texts ----------------------------------------------------
// The first occurrence of `c` at or after the start of the text, or its terminating zero.
const char* scanNextToken(const char* text, char c);
// The last occurrence of `c`, or null.
const char* scanLastToken(const char* text, char c);
// Index where the last occurrence of the whole pattern begins, or -1.
int lastSubstringPosition(const char* text, const char* pattern);
bool hasToken(const char* text, char c);
bool startsWith(const char* text, const char* prefix);
bool equals(const char* a, const char* b);
bool contains(const char* text, const char* pattern);
bool contains(const std::vector<Symbol>& symbols, Symbol symbol);
// Trims white space in place: the first non-white character; trailing white
// space is overwritten with zeros.
char* trim(char* text);
// From the first to the last letter or digit; empty when there is none.
std::string trim(const char* text);
const char* ltrim(const char* text);
bool isWordCharacter(char c);
// The pieces between runs of any of the delimiter characters, empty pieces
// dropped; with `trimPieces` blanks and tabs are cut from both ends of each.
std::vector<std::string> splitString(const char* text, const char* delimiters, bool trimPieces);

// The code point of the UTF-8 sequence at the start of the text and its
// length in bytes (1 to 4); invalid sequences give 0xFFFFFFFF with length 1.
uint32_t decodeUTF8Char(const char* text, unsigned& length);
inline constexpr uint32_t InvalidCodePoint = 0xFFFFFFFFu;
std::string stripNonASCII(const std::string& text);

// Appends each text in turn to the zero-terminated text in `buffer` of `size`
// bytes, cutting what does not fit; null texts are skipped. Returns the buffer.
char* append(char* buffer, size_t size, std::initializer_list<const char*> texts);

// Whether the blank-separated list holds the word whole (not as the start or
// the end of a longer one): extension lists of GL and GLX.
bool hasWord(const char* list, const char* word);

// Narrow to wide text and back, character by character, with the default
// locale's widening and narrowing; a character that does not narrow becomes
// a blank.
std::wstring StringToUnicode(const std::string& text);
std::string UnicodeToString(const std::wstring& text);

} // namespace StringUtils

} // namespace KRN
