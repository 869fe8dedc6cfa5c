#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

namespace KRN {

// An interned name: one pointer into the symbol database. Equal names have
// equal pointers, so comparison and ordering are pointer operations (the
// order of a map keyed by symbols therefore means nothing). The empty symbol
// holds a null pointer; text() reads it as "".
class Symbol {
public:
    constexpr Symbol() = default;

    const char* c_str() const { return m_text ? m_text : ""; }
    const char* text() const { return c_str(); }
    const char* ptr() const { return m_text; }
    operator const char*() const { return c_str(); }
    bool empty() const { return m_text == nullptr; }

    bool operator==(const Symbol& o) const { return m_text == o.m_text; }
    bool operator!=(const Symbol& o) const { return m_text != o.m_text; }
    // std::less: a total order even for pointers into different texts.
    bool operator<(const Symbol& o) const { return std::less<const char*>()(m_text, o.m_text); }

    // Wraps a pointer without interning it: only for texts that are interned
    // already, or literals stored before the database exists.
    static constexpr Symbol wrap(const char* text)
    {
        Symbol s;
        s.m_text = text;
        return s;
    }

protected:
    const char* m_text = nullptr;
};

// An interned name that lives until shut-down. Building one from a Symbol
// promotes the text, keeping its pointer.
class FixedSymbol : public Symbol {
public:
    constexpr FixedSymbol() = default;
    FixedSymbol(const Symbol& s);

    static constexpr FixedSymbol wrap(const char* text)
    {
        FixedSymbol s;
        s.m_text = text;
        return s;
    }
};

inline constexpr Symbol EmptySymbol{};
// Symbolize keeps at most this many bytes of a text.
inline constexpr size_t MaxSymbolLength = 1023;

Symbol Symbolize(const char* text);
// The same for the first `length` bytes of a text, which hold no zero: for
// a caller that has just written the text and knows its length.
Symbol Symbolize(const char* text, size_t length);
// Interns each text as Symbolize(text.data(), text.size()) would, in order,
// into out[0..count). The texts' places in the table are fetched together
// first: for a caller with several new names at hand (a node's children's
// full names), whose probes then overlap instead of each waiting its turn.
void Symbolize(const std::string_view* texts, size_t count, Symbol* out);
FixedSymbol FixedSymbolize(const char* text);
Symbol FindSymbol(const char* text);
FixedSymbol FindFixedSymbol(const char* text);
bool IsSymbol(const char* text);
bool IsFixedSymbol(const char* text);
void RemoveSymbol(Symbol symbol);
void RemoveFixedSymbol(Symbol symbol);
void ClearSymbols();
void ClearFixedSymbols();
bool IsInSymbolArray(Symbol symbol, const std::vector<Symbol>& array);
bool IsInFixedSymbolArray(FixedSymbol symbol, const std::vector<FixedSymbol>& array);
inline Symbol AssignToSymbol(const char* text) { return Symbol::wrap(text); }
inline FixedSymbol AssignToFixedSymbol(const char* text) { return FixedSymbol::wrap(text); }

// Number of texts in the level and the fixed set (for tests and statistics).
size_t SymbolCount();
size_t FixedSymbolCount();

} // namespace KRN
