#pragma once

#include "base/Symbol.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

namespace KRN {

// printf-style formatting of texts that come from data (translations, labels)
// with arguments the caller supplies. The text is checked against the
// arguments before anything is printed: every conversion must have an
// argument of its kind ("%d" an integer of int size, "%ld" a 64-bit one, "%f"
// a floating-point number, "%s" a text, "%p" a pointer, "*" an int), "%n",
// positional arguments and unknown conversions are refused. A refused text is
// not formatted at all. Arguments the text does not use are ignored.
class FormatArg {
public:
    enum class Kind : uint8_t { None, Int32, Int64, Double, Text, Pointer };

    FormatArg() = default;

    template <typename T>
        requires(std::is_integral_v<T> || std::is_enum_v<T>)
    FormatArg(T value)
    {
        using U = typename std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>, std::type_identity<T>>::type;
        if constexpr (sizeof(U) <= sizeof(int32_t)) {
            m_kind = Kind::Int32;
            m_int = std::is_signed_v<U> ? int64_t(int32_t(value)) : int64_t(uint32_t(value));
        } else {
            m_kind = Kind::Int64;
            m_int = int64_t(value);
        }
    }
    FormatArg(float value) : m_kind(Kind::Double), m_double(value) {}
    FormatArg(double value) : m_kind(Kind::Double), m_double(value) {}
    FormatArg(const char* text) : m_kind(Kind::Text), m_text(text ? text : "(null)") {}
    FormatArg(char* text) : FormatArg(static_cast<const char*>(text)) {}
    FormatArg(const std::string& text) : m_kind(Kind::Text), m_text(text.c_str()) {}
    FormatArg(Symbol text) : m_kind(Kind::Text), m_text(text.c_str()) {}
    FormatArg(FixedSymbol text) : m_kind(Kind::Text), m_text(text.c_str()) {}
    template <typename T>
        requires(!std::is_same_v<std::remove_cv_t<T>, char>)
    FormatArg(T* pointer) : m_kind(Kind::Pointer), m_pointer(pointer)
    {
    }

    Kind kind() const { return m_kind; }
    int64_t integer() const { return m_int; }
    double floating() const { return m_double; }
    const char* text() const { return m_text; }
    const void* pointer() const { return m_pointer; }

private:
    Kind m_kind = Kind::None;
    int64_t m_int = 0;
    double m_double = 0.0;
    const char* m_text = "";
    const void* m_pointer = nullptr;
};

namespace SafeFormat {

// Appends the formatted text to `out` and returns true; returns false, with
// `out` untouched, when the text does not fit the arguments.
bool format(std::string& out, const char* text, const FormatArg* args, size_t count);

// The formatted text, or the text itself when it does not fit the arguments.
template <typename... Args>
std::string formatOrLiteral(const char* text, const Args&... args)
{
    const FormatArg list[] = {FormatArg(args)..., FormatArg()};
    std::string out;
    if (!format(out, text, list, sizeof...(Args)))
        out = text ? text : "";
    return out;
}

} // namespace SafeFormat

} // namespace KRN
