// The undo history: steps closed by markers, reverted newest first.
#include "actions/EditActions.h"
#include "actions/UndoManager.h"
#include "base/Symbols.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace KRN::Test {
namespace {

// Writes its letter into the log when undone and when freed.
class Letter : public Actions::ActionBase {
public:
    Letter(std::string* undone, std::string* freed, char letter) : m_undone(undone), m_freed(freed), m_letter(letter) {}
    ~Letter() override { *m_freed += m_letter; }
    void step(float) override {}
    void update(float) override {}
    void undo() override { *m_undone += m_letter; }

private:
    std::string* m_undone;
    std::string* m_freed;
    char m_letter;
};

class UndoManagerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Symbols::createSymbolDatabase(); }
    void TearDown() override { Singleton<UndoManager>::destroyInstance(); }

    // "S" is a marker, any other letter a command.
    void pushAll(const char* letters)
    {
        for (const char* c = letters; *c; ++c) {
            if (*c == 'S')
                undo->mark();
            else
                undo->push(new Actions::Command("edit", new Letter(&undone, &freed, *c)));
        }
    }
    // The stack from the bottom, markers as "S".
    std::string stack() const
    {
        std::string letters;
        for (const Actions::Command* command : undo->commands())
            letters += command->action() ? '?' : 'S';
        return letters;
    }

    UndoManager* undo = Singleton<UndoManager>::instance();
    std::string undone;
    std::string freed;
};

TEST_F(UndoManagerTest, EachUndoRevertsOneStepNewestFirst)
{
    pushAll("SABSCD");
    undo->undo();
    EXPECT_EQ(undone, "DC");
    EXPECT_EQ(freed, "DC");
    EXPECT_EQ(stack(), "S??S");
    undo->undo();
    EXPECT_EQ(undone, "DCBA");
    EXPECT_EQ(stack(), "S");
    undo->undo();
    EXPECT_EQ(stack(), "");
    undo->undo();
    EXPECT_EQ(undone, "DCBA");
}

TEST_F(UndoManagerTest, MarkersNeverFollowEachOther)
{
    pushAll("SS");
    EXPECT_EQ(stack(), "S");
    pushAll("ASS");
    EXPECT_EQ(stack(), "S?S");
    // A marker the caller made itself is dropped the same way.
    undo->push(new Actions::Command("Snap"));
    EXPECT_EQ(stack(), "S?S");
}

TEST_F(UndoManagerTest, AnUnclosedStepIsRevertedBackToTheLastMarker)
{
    pushAll("ASB");
    undo->undo();
    EXPECT_EQ(undone, "B");
    EXPECT_EQ(stack(), "?S");
}

TEST_F(UndoManagerTest, ClearFreesEveryCommandWithoutRevertingIt)
{
    pushAll("ASB");
    undo->clear();
    EXPECT_EQ(stack(), "");
    EXPECT_EQ(undone, "");
    EXPECT_EQ(freed, "BA");
}

} // namespace
} // namespace KRN::Test
