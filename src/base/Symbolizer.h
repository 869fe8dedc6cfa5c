#pragma once

#include "base/Symbol.h"

#include <cstddef>
#include <memory>
#include <string_view>

namespace KRN {

// The symbol database: it owns every interned text, those of the level set
// (until the next level unload) and those of the fixed set (until
// shut-down). The free functions of Symbol.h (Symbolize and the rest)
// work on its one instance.
class Symbolizer {
public:
    static Symbolizer& instance();

    // As Symbolize, FixedSymbolize and the rest.
    Symbol symbolize(const char* text, size_t length);
    void symbolize(const std::string_view* texts, size_t count, Symbol* out);
    FixedSymbol fixedSymbolize(const char* text);
    Symbol find(const char* text) const;
    FixedSymbol findFixed(const char* text) const;
    bool isSymbol(const char* text) const;
    bool isFixedSymbol(const char* text) const;
    void remove(Symbol symbol);
    void removeFixed(Symbol symbol);
    void clearSymbols();
    void clearFixedSymbols();
    size_t symbolCount() const;
    size_t fixedSymbolCount() const;

    Symbolizer(const Symbolizer&) = delete;
    Symbolizer& operator=(const Symbolizer&) = delete;

private:
    Symbolizer();
    ~Symbolizer();

    // Both sets in one hash table, each entry marked with its set: a text is
    // hashed once per call, whichever set holds it or takes it.
    class Arena;
    class Table;
    // A trimmed text with its hash: the level set takes it unless a set holds it.
    Symbol intern(std::string_view view, size_t hash);

    std::unique_ptr<Table> m_table;
};

} // namespace KRN
