#include "base/Symbol.h"
#include "base/Symbols.h"
#include "memory/Poison.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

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

// A text given with its length, alone or in a batch, interns what the
// zero-terminated copy of those bytes would.
TEST(Symbol, TextWithALengthAndBatchesInternAsTheTerminatedText)
{
    const std::string long1500(1500, 'k');
    struct Case {
        std::string text;
        size_t length;
    };
    std::vector<Case> cases = {
        {"branch.leaf", 11}, {"branch.leaf", 6}, {"  padded \t", 10}, {"   ", 3},
        {"", 0},            {long1500, 1500},   {"x", 1},           {"branch.leaf", 11}, // twice in one batch
    };
    for (int i = 0; i < 20; ++i) // past one batch of fetches
        cases.push_back({"batch" + std::to_string(i % 13) + ".child", 0});
    for (Case& c : cases)
        if (c.length == 0)
            c.length = c.text.size();

    std::vector<std::string> expected;
    for (const Case& c : cases)
        expected.emplace_back(Symbolize(c.text.substr(0, c.length).c_str()).c_str());
    ClearSymbols(); // the batch must make them, not find them
    std::vector<std::string_view> views;
    for (const Case& c : cases)
        views.emplace_back(c.text.data(), c.length);
    std::vector<Symbol> batch(cases.size());
    Symbolize(views.data(), views.size(), batch.data());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].text.substr(0, 40));
        const Symbol one = Symbolize(cases[i].text.data(), cases[i].length);
        EXPECT_EQ(batch[i], one);
        EXPECT_EQ(one, Symbolize(cases[i].text.substr(0, cases[i].length).c_str()));
        EXPECT_EQ(one.c_str(), expected[i]);
    }
    EXPECT_EQ(batch[0], batch[7]);
    EXPECT_EQ(batch[3], EmptySymbol);
    EXPECT_EQ(batch[4], EmptySymbol);
    EXPECT_EQ(std::strlen(batch[5].c_str()), MaxSymbolLength);
}

TEST(Symbol, CaseSensitiveAndFixedKeepsBlanks)
{
    EXPECT_NE(Symbolize("Node"), Symbolize("node"));
    FixedSymbol spaced = FixedSymbolize(" lead");
    EXPECT_NE(Symbol(spaced), Symbolize(" lead"));
    EXPECT_STREQ(spaced.c_str(), " lead");
}

TEST(Symbol, CutsAt1023Bytes)
{
    std::string a(1500, 'a');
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
    EXPECT_EQ(level.ptr(), fixed.ptr());
    Symbolize("level-only-symbol");
    ClearSymbols();
    EXPECT_STREQ(fixed.c_str(), "promoted-symbol");
    EXPECT_EQ(Symbolize("promoted-symbol").ptr(), fixed.ptr());
    EXPECT_EQ(FindSymbol("level-only-symbol"), EmptySymbol);
    // The old text is freed (its address may come back from the allocator);
    // interning again makes a new level entry.
    Symbol again = Symbolize("level-only-symbol");
    EXPECT_STREQ(again.c_str(), "level-only-symbol");
    EXPECT_TRUE(IsSymbol(again.ptr()));
    EXPECT_FALSE(IsFixedSymbol(again.ptr()));
}

// The level's texts are stored side by side in large blocks: many of them
// span several blocks, each stays whole, and a promoted one outlives the
// others when the level's names go.
TEST(Symbol, ManyLevelTextsStayWholeAndAPromotedOneOutlivesTheirClear)
{
    std::vector<std::string> texts;
    std::vector<Symbol> symbols;
    for (int i = 0; i < 6000; ++i) {
        texts.push_back("packed-" + std::to_string(i) + std::string(size_t(i % 23), 'x'));
        symbols.push_back(Symbolize(texts.back().c_str()));
    }
    int broken = 0;
    for (size_t i = 0; i < texts.size(); ++i)
        broken += texts[i] != symbols[i].c_str() || FindSymbol(texts[i].c_str()) != symbols[i];
    EXPECT_EQ(broken, 0);

    FixedSymbol kept = FixedSymbolize(texts[4000].c_str());
    EXPECT_EQ(kept.ptr(), symbols[4000].ptr());
    RemoveSymbol(symbols[10]);
    EXPECT_EQ(FindSymbol(texts[10].c_str()), EmptySymbol);
    EXPECT_STREQ(Symbolize(texts[10].c_str()).c_str(), texts[10].c_str());

    ClearSymbols();
    EXPECT_STREQ(kept.c_str(), texts[4000].c_str());
    EXPECT_EQ(FindFixedSymbol(texts[4000].c_str()), kept);
    EXPECT_EQ(FindSymbol(texts[3999].c_str()), EmptySymbol);
    EXPECT_STREQ(Symbolize(texts[3999].c_str()).c_str(), texts[3999].c_str());
}

TEST(Symbol, FixedSymbolFromALevelSymbolKeepsItsPointer)
{
    // Fixed names outlive every test: a repeat of this one finds its name
    // fixed already, and the conversion would have nothing to move.
    RemoveFixedSymbol(FindFixedSymbol("promoted-by-conversion"));
    Symbol level = Symbolize("promoted-by-conversion");
    size_t levelCount = SymbolCount();
    FixedSymbol fixed = level;
    EXPECT_EQ(fixed.ptr(), level.ptr());
    EXPECT_TRUE(IsFixedSymbol(level.ptr()));
    EXPECT_EQ(SymbolCount(), levelCount - 1) << "moved, not copied";
    EXPECT_EQ(FixedSymbol(EmptySymbol), EmptySymbol);
}

TEST(Symbol, RemovalFreesOnlyItsOwnSet)
{
    Symbol level = Symbolize("removable-level");
    FixedSymbol fixed = FixedSymbolize("removable-fixed");
    RemoveSymbol(fixed); // not in the level set: nothing happens
    EXPECT_EQ(FindFixedSymbol("removable-fixed"), fixed);
    RemoveFixedSymbol(level); // not in the fixed set: nothing happens
    EXPECT_EQ(FindSymbol("removable-level"), level);
    size_t levelCount = SymbolCount();
    size_t fixedCount = FixedSymbolCount();
    RemoveSymbol(EmptySymbol);
    RemoveFixedSymbol(EmptySymbol);
    EXPECT_EQ(SymbolCount(), levelCount);
    EXPECT_EQ(FixedSymbolCount(), fixedCount);
    RemoveSymbol(level);
    RemoveFixedSymbol(fixed);
    EXPECT_EQ(FindSymbol("removable-level"), EmptySymbol);
    EXPECT_EQ(FindSymbol("removable-fixed"), EmptySymbol);
    EXPECT_EQ(SymbolCount(), levelCount - 1);
    EXPECT_EQ(FixedSymbolCount(), fixedCount - 1);
}

TEST(Symbol, ArraysCompareByPointer)
{
    std::vector<Symbol> names = {Symbolize("first-in-array"), Symbolize("second-in-array")};
    std::string copy = "second-in-array";
    EXPECT_TRUE(IsInSymbolArray(Symbolize("second-in-array"), names));
    EXPECT_FALSE(IsInSymbolArray(AssignToSymbol(copy.c_str()), names));
    EXPECT_FALSE(IsInSymbolArray(EmptySymbol, names));
    std::vector<FixedSymbol> fixed = {FixedSymbolize("fixed-in-array")};
    EXPECT_TRUE(IsInFixedSymbolArray(FixedSymbolize("fixed-in-array"), fixed));
}

TEST(Symbol, FindNeverCreatesAndIsSymbolNeedsTheStoredPointer)
{
    size_t before = SymbolCount();
    EXPECT_EQ(FindSymbol("never-interned"), EmptySymbol);
    EXPECT_EQ(FindFixedSymbol("never-interned"), EmptySymbol);
    EXPECT_EQ(SymbolCount(), before);
    Symbol s = Symbolize("checked");
    EXPECT_EQ(FindSymbol(" checked"), EmptySymbol);
    std::string copy = s.c_str();
    EXPECT_TRUE(IsSymbol(s.ptr()));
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
    EXPECT_LE(FixedSymbolCount(), before + 159);
}

// Run in a child process: clearing the fixed set would pull the names out
// from under the other tests.
TEST(Symbol, PredefinedTableMakesExactly159DistinctNames)
{
    EXPECT_EXIT(
        {
            ClearFixedSymbols();
            Symbols::createSymbolDatabase();
            bool ok = FixedSymbolCount() == 159 && IsFixedSymbol(Symbols::falseSymbol.ptr()) &&
                      std::strcmp(Symbols::NodeDef.c_str(), "Node::Def") == 0 &&
                      std::strcmp(Symbols::accomplished.c_str(), "accomplished") == 0;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Enough names to make the table grow several times; removals in the middle
// of runs of neighbours must leave every other name findable at its pointer.
TEST(Symbol, ManyNamesSurviveGrowthRemovalAndClear)
{
    const size_t levelBefore = SymbolCount();
    const size_t fixedBefore = FixedSymbolCount();
    constexpr int Count = 5000;
    std::vector<Symbol> names;
    for (int i = 0; i < Count; ++i)
        names.push_back(i % 4 == 0 ? Symbol(FixedSymbolize(("many-fixed-" + std::to_string(i)).c_str()))
                                   : Symbolize(("many-level-" + std::to_string(i)).c_str()));
    for (int i = 0; i < Count; ++i)
        EXPECT_EQ(Symbolize(names[size_t(i)].c_str()).ptr(), names[size_t(i)].ptr()) << i;
    EXPECT_EQ(SymbolCount(), levelBefore + Count * 3 / 4);
    EXPECT_EQ(FixedSymbolCount(), fixedBefore + Count / 4);

    // Every third name goes, from either set.
    for (int i = 0; i < Count; i += 3) {
        if (i % 4 == 0)
            RemoveFixedSymbol(names[size_t(i)]);
        else
            RemoveSymbol(names[size_t(i)]);
    }
    for (int i = 0; i < Count; ++i) {
        const std::string text = (i % 4 == 0 ? "many-fixed-" : "many-level-") + std::to_string(i);
        if (i % 3 == 0)
            EXPECT_EQ(FindSymbol(text.c_str()), EmptySymbol) << text;
        else
            EXPECT_EQ(FindSymbol(text.c_str()).ptr(), names[size_t(i)].ptr()) << text;
    }

    ClearSymbols();
    EXPECT_EQ(SymbolCount(), 0u);
    for (int i = 0; i < Count; ++i) {
        const std::string text = (i % 4 == 0 ? "many-fixed-" : "many-level-") + std::to_string(i);
        const bool kept = i % 4 == 0 && i % 3 != 0;
        EXPECT_EQ(FindSymbol(text.c_str()).ptr(), kept ? names[size_t(i)].ptr() : nullptr) << text;
    }
    for (int i = 0; i < Count; i += 4)
        RemoveFixedSymbol(FindFixedSymbol(("many-fixed-" + std::to_string(i)).c_str()));
    EXPECT_EQ(FixedSymbolCount(), fixedBefore);
}

// Level after level in the same table: each round's names are findable at
// their pointers and read back whole (the even rounds' are longer), the last
// round's are gone, and the fixed ones stay. Emptied slots must read as empty
// again, or the rounds would fill the table.
TEST(Symbol, LevelsComeAndGoInTheSameTable)
{
    const auto text = [](int round, int i) {
        return "round-" + std::to_string(round) + "-name-" + std::to_string(i) + std::string(round % 2 ? 0 : 40, 'x');
    };
    ClearSymbols();
    FixedSymbol kept = FixedSymbolize("kept-across-levels");
    for (int round = 0; round < 12; ++round) {
        std::vector<Symbol> names;
        for (int i = 0; i < 3000; ++i)
            names.push_back(Symbolize(text(round, i).c_str()));
        int wrong = 0;
        for (int i = 0; i < 3000; ++i) {
            const Symbol name = names[size_t(i)];
            wrong += FindSymbol(text(round, i).c_str()) != name || text(round, i) != name.c_str();
            if (round > 0)
                wrong += FindSymbol(text(round - 1, i).c_str()) != EmptySymbol;
        }
        EXPECT_EQ(wrong, 0) << "round " << round;
        EXPECT_EQ(SymbolCount(), 3000u);
        ClearSymbols();
        EXPECT_EQ(SymbolCount(), 0u);
        EXPECT_EQ(FindFixedSymbol("kept-across-levels"), kept);
    }
}

// A level's clear among many fixed names, with the level's names few (each
// taken out where it stands) or many (the table built again without them),
// some promoted or removed and interned again on the way; level after level.
// The level's names are gone (in the sanitizer build their old texts read as
// freed), the fixed and promoted ones stay at their pointers.
TEST(Symbol, ALevelsClearTakesOutItsNamesAndNoOther)
{
    const auto fixedText = [](int i) { return "clear-fixed-" + std::to_string(i); };
    const auto levelText = [](int round, int i) {
        return "clear-level-" + std::to_string(round) + "-" + std::to_string(i) + std::string(size_t(i % 13), 'y');
    };
    std::vector<FixedSymbol> fixedNames;
    for (int i = 0; i < 2000; ++i)
        fixedNames.push_back(FixedSymbolize(fixedText(i).c_str()));
    const struct {
        const char* what;
        int levelNames;
        bool promote;
    } cases[] = {
        {"few level names", 40, false},
        {"few level names, some promoted", 40, true},
        {"more level names than fixed ones", 8000, false},
        {"more level names than fixed ones, some promoted", 8000, true},
    };
    std::vector<std::pair<std::string, FixedSymbol>> promoted;
    int round = 0;
    for (const auto& c : cases) {
        for (int again = 0; again < 3; ++again, ++round) {
            SCOPED_TRACE(testing::Message() << c.what << ", round " << again);
            ClearSymbols();
            std::vector<Symbol> names;
            for (int i = 0; i < c.levelNames; ++i)
                names.push_back(Symbolize(levelText(round, i).c_str()));
            // Out and in again: the new copy is the one the clear must take.
            RemoveSymbol(names[5]);
            names[5] = Symbolize(levelText(round, 5).c_str());
            if (c.promote) {
                promoted.emplace_back(levelText(round, 7), FixedSymbol(names[7]));
                promoted.emplace_back(levelText(round, 9), FixedSymbolize(levelText(round, 9).c_str()));
            }
            ASSERT_EQ(SymbolCount(), size_t(c.levelNames) - (c.promote ? 2 : 0));

            ClearSymbols();

            // Promotion keeps the level's block alive, but only the promoted
            // names in it stay readable.
            if (Poison::enabled) {
                int readable = 0;
                for (int i = 0; i < c.levelNames; ++i)
                    if (!(c.promote && (i == 7 || i == 9)))
                        readable += !Poison::isPoisoned(names[size_t(i)].ptr());
                EXPECT_EQ(readable, 0);
            }
            EXPECT_EQ(SymbolCount(), 0u);
            int wrong = 0;
            for (int i = 0; i < c.levelNames; ++i) {
                const bool kept = c.promote && (i == 7 || i == 9);
                if (!kept)
                    wrong += FindSymbol(levelText(round, i).c_str()) != EmptySymbol;
            }
            for (size_t i = 0; i < fixedNames.size(); ++i)
                wrong += FindSymbol(fixedText(int(i)).c_str()).ptr() != fixedNames[i].ptr() ||
                         FindFixedSymbol(fixedText(int(i)).c_str()) != fixedNames[i];
            for (const auto& [text, name] : promoted)
                wrong += FindFixedSymbol(text.c_str()) != name || text != name.c_str();
            EXPECT_EQ(wrong, 0);

            // The next level interns the same texts afresh.
            const Symbol back = Symbolize(levelText(round, 3).c_str());
            EXPECT_EQ(back.c_str(), levelText(round, 3));
            EXPECT_TRUE(IsSymbol(back.ptr()));
            EXPECT_FALSE(IsFixedSymbol(back.ptr()));
            EXPECT_EQ(FindSymbol(levelText(round, 3).c_str()), back);
            EXPECT_EQ(SymbolCount(), 1u);
        }
    }
    ClearSymbols();
    for (const auto& [text, name] : promoted)
        RemoveFixedSymbol(name);
    for (FixedSymbol name : fixedNames)
        RemoveFixedSymbol(name);
    for (int i = 0; i < 2000; i += 97)
        EXPECT_EQ(FindSymbol(fixedText(i).c_str()), EmptySymbol);
}
