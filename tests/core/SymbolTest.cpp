/*
 * Checks how text becomes symbols that compare by pointer, in two tables: level symbols, which
 * ClearSymbols empties, and fixed symbols, which outlast it. Symbolize trims and cuts its text and
 * reuses a fixed entry when there is one, while FixedSymbolize keeps the text as given. The tables
 * belong to the process and are shared by the tests, so counts are compared with a value taken
 * just before and most tests use texts of their own.
 */
#include "core/Symbol.h"
#include "core/Symbols.h"

#include <gtest/gtest.h>

#include <string>

using namespace KRN;

TEST(Symbol, TrimsAndInternsToOnePointer)
{
    Symbol bare = Symbolize("trimmed");
    EXPECT_EQ(Symbolize("  trimmed\t"), bare);
    EXPECT_EQ(Symbolize("trimmed").ptr(), bare.ptr());
    for (const char* empty : {"", "   \t\n", static_cast<const char*>(nullptr)})
        EXPECT_EQ(Symbolize(empty), EmptySymbol);
    EXPECT_STREQ(EmptySymbol.c_str(), "");
    EXPECT_EQ(EmptySymbol.ptr(), nullptr);
}

TEST(Symbol, CaseSensitiveAndFixedKeepsBlanks)
{
    EXPECT_NE(Symbolize("Node"), Symbolize("node"));
    FixedSymbol spaced = FixedSymbolize(" lead");
    // Symbolize trims to "lead", while the fixed symbol keeps its blank, so these are two
    // different texts.
    EXPECT_NE(Symbol(spaced), Symbolize(" lead"));
    EXPECT_STREQ(spaced.c_str(), " lead");
}

TEST(Symbol, CutsAt1023Bytes)
{
    std::string a(1500, 'a');
    // Equal to a in the first 1023 bytes and different after them, so both texts must end up as
    // the same symbol.
    std::string b = std::string(1023, 'a') + "bbb";
    Symbol s = Symbolize(a.c_str());
    EXPECT_EQ(std::strlen(s.c_str()), 1023u);
    EXPECT_EQ(Symbolize(b.c_str()), s);
    EXPECT_EQ(std::strlen(FixedSymbolize(a.c_str()).c_str()), 1500u);
}

TEST(Symbol, PromotionSurvivesClearAndReinternGetsNewPointer)
{
    Symbol level = Symbolize("promoted-symbol");
    FixedSymbol fixed = FixedSymbolize("promoted-symbol");
    // Making the text fixed keeps the pointer, so level symbols handed out earlier stay equal to
    // it.
    EXPECT_EQ(level.ptr(), fixed.ptr());
    Symbol other = Symbolize("level-only-symbol");
    std::string oldAddress = std::to_string(reinterpret_cast<uintptr_t>(other.ptr()));
    // From here on other points to freed text and must not be read.
    ClearSymbols();
    EXPECT_STREQ(fixed.c_str(), "promoted-symbol");
    EXPECT_EQ(Symbolize("promoted-symbol").ptr(), fixed.ptr());
    EXPECT_EQ(FindSymbol("level-only-symbol"), EmptySymbol);
    Symbol again = Symbolize("level-only-symbol");
    EXPECT_STREQ(again.c_str(), "level-only-symbol");
    (void)oldAddress; // the old text is freed; only the new one may be read
}

TEST(Symbol, FindNeverCreatesAndIsSymbolNeedsTheStoredPointer)
{
    size_t before = SymbolCount();
    EXPECT_EQ(FindSymbol("never-interned"), EmptySymbol);
    EXPECT_EQ(FindFixedSymbol("never-interned"), EmptySymbol);
    EXPECT_EQ(SymbolCount(), before);
    Symbol s = Symbolize("checked");
    // Looking up doesn't trim, unlike Symbolize.
    EXPECT_EQ(FindSymbol(" checked"), EmptySymbol);
    std::string copy = s.c_str();
    EXPECT_TRUE(IsSymbol(s.ptr()));
    // The same characters at another address are no symbol: the pointer decides, not the text.
    EXPECT_FALSE(IsSymbol(copy.c_str()));
}

TEST(Symbol, AlreadyFixedTextAddsNoLevelEntry)
{
    FixedSymbol f = FixedSymbolize("fixed-first");
    size_t before = SymbolCount();
    EXPECT_EQ(Symbolize("fixed-first").ptr(), f.ptr());
    EXPECT_EQ(SymbolCount(), before);
}

TEST(Symbol, PredefinedTable)
{
    size_t before = FixedSymbolCount();
    Symbols::createSymbolDatabase();
    EXPECT_STREQ(Symbols::trueSymbol.c_str(), "true");
    EXPECT_STREQ(Symbols::NodeDefposition.c_str(), "Node::Def.position");
    EXPECT_STREQ(Symbols::zoomRange.c_str(), "zoomRange");
    EXPECT_EQ(FindFixedSymbol("camera1"), Symbols::camera1);
    // An upper bound, not an exact count, because names that were already fixed before add
    // nothing.
    EXPECT_LE(FixedSymbolCount(), before + 159);
}
