/*
 * Converts property values to text and back, picking the C++ type from a run-time type id. toType
 * and fromType deal with enums and angles themselves and pass the rest to withStorageType, whose
 * lambda calls read or write for the stored type. unreadable is the strict check: it works down
 * from list to vector to single word, changes no value and returns a reason or an empty string.
 * toType does not call it, so a caller that wants typed text checked asks unreadable first.
 */
#include "core/PropertyText.h"

#include "core/Enum.h"
#include "core/NameUtils.h"
#include "core/PropertyTypes.h"
#include "utils/StringUtils.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

namespace KRN::StringUtils {

namespace {

// Angles convert in double and round to float once: converting in float
// rounds twice, and large angles then drift by a step on every save.
constexpr double DegToRad = 3.14159265358979323846 / 180.0;
constexpr double RadToDeg = 180.0 / 3.14159265358979323846;

// Tells whether some read overload takes a T, so the lambdas given to withStorageType still
// compile for the types that have none.
template <typename T>
concept Readable = requires(T& value) { read("", ' ', value); };

// ---- Strict reading: the words of a typed text

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The reader parts a vector's numbers at spaces only (a tab inside "1\t2"
// leaves one component), taking other blanks around them as padding.
std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> out;
    // With text ending in a space, start reaches text.size() and the last pass finds an empty
    // piece; the next start lies past the end and stops the loop.
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        size_t from = start, to = end;
        while (from < to && isBlank(text[from]))
            ++from;
        while (to > from && isBlank(text[to - 1]))
            --to;
        // Doubled spaces leave empty pieces, which are dropped: "1  2" gives two words, and blank
        // text gives none.
        if (to > from)
            out.push_back(text.substr(from, to - from));
        start = end + 1;
    }
    return out;
}

// The verdict on one word. The kinds of failure stay apart so that the refusal can name the cause.
enum class Word { Fine, Malformed, NotFinite, TooLarge };

bool isDigit(char c) { return c >= '0' && c <= '9'; }

template <typename T>
Word readWord(const std::string& word)
{
    if constexpr (std::is_same_v<T, bool>) {
        return word == "true" || word == "false" ? Word::Fine : Word::Malformed;
    } else if constexpr (std::is_floating_point_v<T>) {
        const char* begin = word.c_str();
        char* end = nullptr;
        // strtod sets errno only on failure, so a leftover ERANGE would make the word "inf" look
        // like an overflow below.
        errno = 0;
        const double value = std::strtod(begin, &end);
        // The whole word must be used up: "1.5x" stops at the x and is refused.
        if (word.empty() || end != begin + word.size())
            return Word::Malformed;
        // Both "inf" and an overflowing "1e999" come back infinite, but only the overflow sets
        // ERANGE and goes on to TooLarge.
        if (std::isnan(value) || (std::isinf(value) && errno != ERANGE))
            return Word::NotFinite;
        // The value is parsed as double, so "1e39" is finite here yet beyond a float's maximum of
        // about 3.4e38. An underflow also sets ERANGE but stays small, and passes.
        if (std::isinf(value) || std::fabs(value) > double(std::numeric_limits<T>::max()))
            return Word::TooLarge;
        return Word::Fine;
    } else {
        // Digits with a sign or none; a point and zeros may follow ("5.000",
        // as a number field writes it), which the reader passes over.
        size_t i = word.size() && (word[0] == '-' || word[0] == '+') ? 1 : 0;
        const size_t first = i;
        while (i < word.size() && isDigit(word[i]))
            ++i;
        // At least one digit must stand before any point, so "-" and ".5" are refused.
        if (i == first)
            return Word::Malformed;
        const std::string number = word.substr(0, i);
        if (i < word.size() && word[i] == '.')
            for (++i; i < word.size() && word[i] == '0'; ++i) {
            }
        // "5.000" and "5." reach the end of the word; "5.5" stops at the second 5 and is refused.
        if (i != word.size())
            return Word::Malformed;
        errno = 0;
        bool fits = false;
        // strtoull would accept a minus and wrap "-1" to a huge value, so negatives go through the
        // signed parse. The lowest value of an unsigned type is 0, which makes "-1" TooLarge while
        // "-0" fits. The unsigned parse covers the upper half of uint64_t, which long long cannot
        // hold.
        if (number[0] == '-') {
            const long long value = std::strtoll(number.c_str(), nullptr, 10);
            fits = errno != ERANGE && value >= static_cast<long long>(std::numeric_limits<T>::lowest());
        } else {
            const unsigned long long value = std::strtoull(number.c_str(), nullptr, 10);
            fits = errno != ERANGE && value <= static_cast<unsigned long long>(std::numeric_limits<T>::max());
        }
        return fits ? Word::Fine : Word::TooLarge;
    }
}

template <typename T>
struct ListOf : std::false_type {};
template <typename E>
struct ListOf<std::vector<E>> : std::true_type {
    using Element = E;
};

// Matches glm vectors and gives their component type and count; matrices do not match.
template <typename T>
struct VectorOf : std::false_type {};
template <glm::length_t N, typename C>
struct VectorOf<glm::vec<N, C>> : std::true_type {
    using Component = C;
    static constexpr int count = N;
};

// What a piece of the kind is called in a refusal.
template <typename T>
std::string noun()
{
    if constexpr (VectorOf<T>::value)
        return "points of " + std::to_string(VectorOf<T>::count) + " numbers";
    else if constexpr (std::is_same_v<T, bool>)
        return "words true or false";
    else if constexpr (std::is_floating_point_v<T>)
        return "numbers";
    else
        return "whole numbers";
}

// The refusal of a text that is no T at all.
template <typename T>
std::string malformed()
{
    if constexpr (ListOf<T>::value)
        return "not a list of " + noun<typename ListOf<T>::Element>() + " between commas";
    else if constexpr (VectorOf<T>::value)
        return "not " + std::to_string(VectorOf<T>::count) + " " + noun<typename VectorOf<T>::Component>() +
               " between blanks";
    else if constexpr (std::is_same_v<T, bool>)
        return "not true or false";
    else if constexpr (std::is_floating_point_v<T>)
        return "not a number";
    else
        return "not a whole number";
}

template <typename T>
std::string wordRefusal(const std::string& word)
{
    switch (readWord<T>(word)) {
    case Word::Fine: return {};
    case Word::Malformed: return malformed<T>();
    case Word::NotFinite: return "not a finite number";
    case Word::TooLarge: return "a number beyond its type's range";
    }
    return {};
}

// Why the text is no value of T (a number, a vector or a list), or empty.
template <typename T>
std::string unreadableValue(const std::string& text)
{
    if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, Symbol> || std::is_same_v<T, FixedSymbol> ||
                  std::is_same_v<T, std::vector<Symbol>> || std::is_same_v<T, std::vector<FixedSymbol>>) {
        return {};
    } else if constexpr (ListOf<T>::value) {
        using E = typename ListOf<T>::Element;
        // A comma at the very end adds no piece, as the reader has it.
        for (size_t start = 0; start < text.size();) {
            // Empty text never gets here and counts as an empty list. "1,2," ends after two
            // pieces, while "1,,2" has an empty middle piece that its element type refuses.
            size_t end = text.find(',', start);
            if (end == std::string::npos)
                end = text.size();
            const std::string why = unreadableValue<E>(text.substr(start, end - start));
            // A malformed piece is reported as a malformed list, since the person typed a list; a
            // reason such as a number out of range passes through unchanged.
            if (!why.empty())
                return why == malformed<E>() ? malformed<T>() : why;
            start = end + 1;
        }
        return {};
    } else if constexpr (VectorOf<T>::value) {
        using C = typename VectorOf<T>::Component;
        const std::vector<std::string> parts = words(text);
        if (int(parts.size()) != VectorOf<T>::count)
            return malformed<T>();
        for (const std::string& part : parts)
            if (const std::string why = wordRefusal<C>(part); !why.empty())
                return why == malformed<C>() ? malformed<T>() : why;
        return {};
    } else if constexpr (std::is_arithmetic_v<T>) {
        // Empty text gives no word and "1 2" gives two, so neither is a single value. Blanks
        // around one word are allowed.
        const std::vector<std::string> parts = words(text);
        return parts.size() == 1 ? wordRefusal<T>(parts[0]) : malformed<T>();
    } else {
        return "no value with a text";
    }
}

} // namespace

void toType(void* target, int32_t typeId, const char* text)
{
    if (!target)
        return;
    // Enums are stored as uint32_t, so withStorageType would read the label as a number; this
    // branch has to come first.
    if (isEnumType(typeId)) {
        // Labels are fixed names; an unknown label reads as 0.
        const Enum* e = Enum::get(typeId);
        uint64_t value = e ? e->getValue(FixedSymbolize(text)) : 0;
        *static_cast<uint32_t*>(target) = static_cast<uint32_t>(value);
        return;
    }
    // The storage type of Angle is a plain float: without this branch "180" would be stored as 180
    // radians instead of about 3.14159.
    if (typeId == PropertyType::Angle) {
        *static_cast<float*>(target) = static_cast<float>(readDouble(text) * DegToRad);
        return;
    }
    withStorageType(typeId, [&]<typename T>() {
        if constexpr (Readable<T>) // the others have no text form: the value stays
            read(text, ' ', *static_cast<T*>(target));
    });
}

std::string unreadable(int32_t typeId, const char* text)
{
    const std::string typed = text ? text : "";
    // Callback has no representation, so hasTextForm below would refuse it; returning here accepts
    // any text for it.
    if (typeId == PropertyType::Callback)
        return {};
    // Name and Path are stored as Symbols, which take any text, so their own rules must be checked
    // before the storage type is used.
    if (typeId == PropertyType::Name)
        return NameUtils::isValidName(typed.c_str()) ? "" : "not a name (letters, digits, '_', '-' and '.')";
    if (typeId == PropertyType::Path)
        return NameUtils::isValidPath(typed.c_str()) ? "" : "not a path (a name with '(', ')', '/' and ':')";
    if (isEnumType(typeId)) {
        const Enum* e = Enum::get(typeId);
        // The match is exact, blanks included. toType turns an unknown label into 0 without a
        // sign, so this is where a mistyped one shows.
        if (e)
            for (const auto& [label, value] : e->labels())
                if (typed == label.c_str())
                    return {};
        return "no label of the enum " + std::string(e ? e->name().c_str() : "");
    }
    if (!hasTextForm(typeId))
        return "no value with a text";
    std::string why;
    // An Angle is checked here as a float, so its range applies to the degrees as typed.
    withStorageType(typeId, [&]<typename T>() { why = unreadableValue<T>(typed); });
    return why;
}

bool fromType(std::string& out, const void* value, int32_t typeId, const char* format)
{
    // These two succeed with nothing appended, even for a null value, so they must be tested
    // before the check below.
    if (typeId == PropertyType::None || typeId == PropertyType::Callback)
        return true;
    if (!value || !hasTextForm(typeId))
        return false;
    if (!format)
        format = defaultFormat(typeId).c_str();
    if (isEnumType(typeId)) {
        // An id without a registered enum appends nothing and still returns true.
        if (const Enum* e = Enum::get(typeId))
            out += e->getLabel(*static_cast<const uint32_t*>(value)).c_str();
        return true;
    }
    if (typeId == PropertyType::Angle) {
        const float radians = *static_cast<const float*>(value);
        // The default table has no format for Angle, so "%.3f" is passed along as well. In exact
        // mode the lambda repeats toType's conversion, so a text it accepts reads back as the same
        // float.
        if (ExactFloats::on())
            writeFloatingExact(out, double(radians) * RadToDeg, format, "%.3f",
                               [radians](double read) { return float(read * DegToRad) == radians; });
        else
            writeFloating(out, double(radians) * RadToDeg, format, "%.3f");
        return true;
    }
    withStorageType(typeId, [&]<typename T>() {
        if constexpr (Readable<T>)
            write(out, *static_cast<const T*>(value), format);
    });
    return true;
}

} // namespace KRN::StringUtils
