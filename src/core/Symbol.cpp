/*
 * Interns texts so that equal texts share one stored pointer, kept in either a level set or a
 * fixed set. Symbolize trims and cuts its input, looks in both sets and adds a new text to the
 * level set; FixedSymbolize looks in the fixed set first and moves a level text over when it finds
 * one there. Together these keep a text in at most one of the sets. The sets own the characters,
 * so removing or clearing entries leaves every symbol that still holds such a pointer dangling.
 */
#include "core/Symbol.h"

#include "utils/StringUtils.h"

#include <cctype>
#include <string_view>
#include <unordered_set>

namespace KRN {

namespace {

// Interning is on every load's hot path (every node and full name), and the
// sets' order means nothing: hashed by the text.
struct TextHash {
    size_t operator()(const char* text) const { return std::hash<std::string_view>()(text); }
};
struct TextEqual {
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) == 0; }
};
using TextSet = std::unordered_set<const char*, TextHash, TextEqual>;

// Each set owns its texts (heap copies made by StringUtils::copy).
struct Symbolizer {
    TextSet symbols;
    TextSet fixedSymbols;

    ~Symbolizer()
    {
        clear(symbols);
        clear(fixedSymbols);
    }

    // The set holds freed pointers between the loop and the final clear, so no look-up may happen
    // in between.
    static void clear(TextSet& set)
    {
        for (const char* t : set)
            delete[] t;
        set.clear();
    }
};

Symbolizer& db()
{
    static Symbolizer instance;
    return instance;
}

const char* findIn(const TextSet& set, const char* text)
{
    auto it = set.find(text);
    return it == set.end() ? nullptr : *it;
}

void removeFrom(TextSet& set, const char* text)
{
    if (!text)
        return;
    auto it = set.find(text);
    if (it == set.end())
        return;
    // The pointer is taken before the erase ends the iterator, and the text is freed only
    // afterwards, since erasing may hash the element again.
    const char* stored = *it;
    set.erase(it);
    delete[] stored;
}

} // namespace

// Building a fixed symbol from a level one promotes its text as a side effect.
FixedSymbol::FixedSymbol(const Symbol& s) : Symbol(FixedSymbolize(s.ptr())) {}

Symbol Symbolize(const char* text)
{
    if (!text || !*text)
        return EmptySymbol;
    // At most the first MaxSymbolLength bytes count; white space around them is cut.
    const char* first = text;
    const char* last = text + strnlen(text, MaxSymbolLength);
    // The cast matters: isspace is undefined for negative char values, which bytes above 127 can
    // be.
    while (first < last && std::isspace(static_cast<unsigned char>(*first)))
        ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(last[-1])))
        --last;
    if (first == last)
        return EmptySymbol;
    // One byte more than the longest text, for the terminator.
    char buffer[MaxSymbolLength + 1];
    size_t length = static_cast<size_t>(last - first);
    std::memcpy(buffer, first, length);
    buffer[length] = '\0';
    const char* begin = buffer;

    Symbolizer& d = db();
    if (const char* level = findIn(d.symbols, begin))
        return Symbol::wrap(level);
    if (const char* fixed = findIn(d.fixedSymbols, begin))
        return Symbol::wrap(fixed);
    const char* stored = StringUtils::copy(begin);
    d.symbols.insert(stored);
    return Symbol::wrap(stored);
}

FixedSymbol FixedSymbolize(const char* text)
{
    // Unlike Symbolize, this neither trims nor cuts: " a " stays " a " here but becomes "a" there.
    if (!text || !*text)
        return FixedSymbol();
    Symbolizer& d = db();
    if (const char* fixed = findIn(d.fixedSymbols, text))
        return FixedSymbol::wrap(fixed);
    // Promote a level symbol without copying: symbols holding the pointer stay valid.
    auto it = d.symbols.find(text);
    if (it != d.symbols.end()) {
        const char* stored = *it;
        d.symbols.erase(it);
        d.fixedSymbols.insert(stored);
        return FixedSymbol::wrap(stored);
    }
    const char* stored = StringUtils::copy(text);
    d.fixedSymbols.insert(stored);
    return FixedSymbol::wrap(stored);
}

Symbol FindSymbol(const char* text)
{
    if (!text)
        return EmptySymbol;
    if (const char* s = findIn(db().symbols, text))
        return Symbol::wrap(s);
    if (const char* s = findIn(db().fixedSymbols, text))
        return Symbol::wrap(s);
    return EmptySymbol;
}

FixedSymbol FindFixedSymbol(const char* text)
{
    if (!text)
        return FixedSymbol();
    return FixedSymbol::wrap(findIn(db().fixedSymbols, text));
}

bool IsSymbol(const char* text)
{
    if (!text)
        return false;
    // Compares addresses, so an equal text in another buffer gives false. The text is hashed first
    // and must therefore be readable.
    if (findIn(db().symbols, text) == text)
        return true;
    return findIn(db().fixedSymbols, text) == text;
}

bool IsFixedSymbol(const char* text)
{
    return text && findIn(db().fixedSymbols, text) == text;
}

// Looks in the level set only, so a promoted text is left alone.
void RemoveSymbol(Symbol symbol) { removeFrom(db().symbols, symbol.ptr()); }
void RemoveFixedSymbol(Symbol symbol) { removeFrom(db().fixedSymbols, symbol.ptr()); }
void ClearSymbols() { Symbolizer::clear(db().symbols); }
void ClearFixedSymbols() { Symbolizer::clear(db().fixedSymbols); }

bool IsInSymbolArray(Symbol symbol, const std::vector<Symbol>& array)
{
    for (const Symbol& s : array)
        if (s == symbol)
            return true;
    return false;
}

bool IsInFixedSymbolArray(FixedSymbol symbol, const std::vector<FixedSymbol>& array)
{
    for (const FixedSymbol& s : array)
        if (s == symbol)
            return true;
    return false;
}

// A promotion lowers this count by one and raises the fixed count by one.
size_t SymbolCount() { return db().symbols.size(); }
size_t FixedSymbolCount() { return db().fixedSymbols.size(); }

} // namespace KRN
