/*
 * Exercises the name search behind NameDatabase: how matches are ranked, which characters of a
 * query choose the kind of name, and how the index follows nodes that are added, edited, removed
 * or renamed. The index and the material source are shared by the whole process, so the fixture
 * resets both around each test. A clear only marks the index invalid, and the next search rebuilds
 * it from the level. Tests that add names by hand therefore search once first, then add, then
 * search for real.
 */
#include "core/scene/SceneFixture.h"

#include "core/NameDatabase.h"

#include <string>
#include <vector>

using namespace KRN;
using namespace KRN::Test;

namespace {

// Runs a search and gives the names found, best first.
std::vector<std::string> findNames(const char* query, const char* exclusions = nullptr, int limit = 0,
                                int* count = nullptr)
{
    // Each result pairs an item type with a symbol and only the name is copied out, so tests that
    // check the kind of a match call find themselves. The returned count is kept apart from the
    // list because it can be larger when a limit applies.
    NameDatabase::Results results;
    const int n = NameDatabase::find(query, exclusions, &results, limit);
    if (count)
        *count = n;
    std::vector<std::string> out;
    for (const auto& r : results)
        out.emplace_back(r.second.c_str());
    return out;
}

using FoundNames = std::vector<std::string>;

// An index holding only the given names (and no material source of its own).
class NameDatabaseTest : public SceneTest {
protected:
    // The source is taken away before the clear, so the rebuild started by the search cannot pull
    // in material names. Without that search the index would still be invalid when a test adds its
    // first name.
    void SetUp() override
    {
        SceneTest::SetUp();
        m_materials = NameDatabase::setMaterialNameSource(nullptr);
        NameDatabase::clear();
        findNames("x"); // builds the empty level's index
    }
    // The clear drops this test's names, so the next search anywhere starts from a rebuild that
    // uses the restored source.
    void TearDown() override
    {
        NameDatabase::setMaterialNameSource(m_materials);
        NameDatabase::clear();
        SceneTest::TearDown();
    }
    // No node stands behind a name added this way, so it lives only until the next clear.
    static void indexName(const char* name, ItemType type = ItemType::Node)
    {
        NameDatabase::addName(Symbolize(name), type);
    }
    static Node* savedNode(const char* name, Node* parent = nullptr)
    {
        Node* n = parent ? child(parent, name) : node(name);
        n->setSavedDef(new Node::Def());
        return n;
    }

private:
    NameDatabase::MaterialNameSource m_materials;
};

} // namespace

TEST_F(NameDatabaseTest, RanksMatchesByScore)
{
    struct Case {
        std::vector<const char*> names;
        const char* query;
        FoundNames expected;
    };
    const std::string long1 = "a" + std::string(998, 'b'); // "a" scores 999
    const std::string long2 = "a" + std::string(998, 'c'); // ties, pushed to 1000: out
    // The table keeps bare pointers to the characters of the two long strings, so both must
    // outlive it. The expected lists hold copies.
    const Case cases[] = {
        // position: 0 + 2 + 2 + 8 = 12; playerpos: 0 + 9 + 4 + 9 = 22.
        {{"playerpos", "position"}, "pos", {"position", "playerpos"}},
        // A whole name scores its length and beats longer matches.
        {{"positions", "pos", "position"}, "pos", {"pos", "position", "positions"}},
        // Equal scores (2): the later entry takes the next score.
        {{"ba", "ab"}, "a", {"ab", "ba"}},
        // Case is ignored; names come back as indexed.
        {{"PlayerPos", "rock"}, "PPOS", {"PlayerPos"}},
        // A doubled query letter may match a single letter of the name.
        {{"ball"}, "bba", {"ball"}},
        // Characters must come in order.
        {{"abc"}, "cb", {}},
        {{long1.c_str(), long2.c_str()}, "a", {long1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        // Each case starts from an index rebuilt from the empty level, so names of the case before
        // cannot disturb the ranking. For "pos" the scores are then 3 for "pos", 12 for "position"
        // and 13 for "positions", lowest first.
        NameDatabase::clear();
        findNames("x");
        for (const char* n : c.names)
            indexName(n);
        EXPECT_EQ(findNames(c.query), c.expected);
    }
}

TEST_F(NameDatabaseTest, PlaceholdersAndEmptyQueriesFindNothing)
{
    // Both words are indexed, so an empty result below comes from the query being refused and not
    // from a lack of matches.
    indexName("find");
    indexName("filter");
    for (const char* q : {"", "Find", "filter"}) {
        int count = -1;
        EXPECT_TRUE(findNames(q, nullptr, 0, &count).empty()) << q;
        EXPECT_EQ(count, 0) << q;
    }
    // The placeholder is compared with its exact case while the search ignores case, so "FIND" is
    // an ordinary query.
    EXPECT_EQ(findNames("FIND"), FoundNames{"find"});
}

TEST_F(NameDatabaseTest, StarSearchesTemplatesOnly)
{
    indexName("barrel", ItemType::Template);
    indexName("crate", ItemType::Template);
    indexName("box", ItemType::Template);
    indexName("bar", ItemType::Node);
    indexName("bar", ItemType::Material);
    // A star alone matches every template, and the shorter names come first: 3, 5, then 6 letters.
    EXPECT_EQ(findNames("*"), (FoundNames{"box", "crate", "barrel"}));
    EXPECT_EQ(findNames("*ar"), FoundNames{"barrel"});
    // The same name indexed under two kinds gives two results, here the node and the material.
    EXPECT_EQ(findNames("ar"), (FoundNames{"bar", "bar", "barrel"}));
}

TEST_F(NameDatabaseTest, LimitCutsResultsButCountsEveryMatch)
{
    for (int i = 0; i < 12; ++i)
        indexName(("item" + std::to_string(i + 10)).c_str());
    int count = 0;
    // Numbers from 10 to 21 keep all names equally long, so the twelve matches tie and are pushed
    // apart one by one. The limit then keeps the first five, while the count still covers all
    // twelve.
    const FoundNames found = findNames("item", nullptr, 5, &count);
    EXPECT_EQ(count, 12);
    EXPECT_EQ(found, (FoundNames{"item10", "item11", "item12", "item13", "item14"}));
}

TEST_F(NameDatabaseTest, SeparatorsChooseTheKindOfName)
{
    indexName("crate");
    indexName("crate:Door", ItemType::Component);
    indexName("crate/position", ItemType::Property);
    indexName("crate:Door/open", ItemType::Property);
    struct Case {
        const char* query;
        FoundNames expected;
    };
    // A name holding one of the excluded characters is left out unless the query holds that
    // character too. So "crate:" finds "crate:Door" but not "crate:Door/open", whose slash is
    // still excluded.
    const Case cases[] = {
        {"crate", {"crate"}},
        {"crate:", {"crate:Door"}},
        {"crate/", {"crate/position"}},
        {"crate:/", {"crate:Door/open"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(findNames(c.query, ":/"), c.expected) << c.query;
    EXPECT_EQ(findNames("crate").size(), 4u);
}

TEST_F(NameDatabaseTest, MaterialNamesComeFromTheInstalledSource)
{
    NameDatabase::setMaterialNameSource([](std::vector<Symbol>& out) { out.push_back(Symbolize("Mossy")); });
    // The fixture has already built the index without materials, so only a rebuild asks the new
    // source for its names.
    NameDatabase::clear();
    NameDatabase::Results results;
    ASSERT_EQ(NameDatabase::find("moss", nullptr, &results, 0), 1);
    EXPECT_EQ(results[0].first, ItemType::Material);
    EXPECT_EQ(results[0].second, Symbolize("Mossy"));
}

TEST_F(NameDatabaseTest, SearchAfterClearIndexesTheLevel)
{
    Node* crate = node("crate");
    add<Door>(crate);
    crate->callInit(nullptr);
    // Additions wait while the index is invalid; the rebuild finds the node anyway.
    NameDatabase::clear();
    NameDatabase::addNode(crate);
    NameDatabase::Results results;
    // A count of 1 shows that the waiting addition and the rebuild together list the node once.
    ASSERT_EQ(NameDatabase::find("crate", ":/", &results, 0), 1);
    EXPECT_EQ(results[0].first, ItemType::Node);
    EXPECT_EQ(findNames("crate:", ":/"), FoundNames{"crate:Door"});
    EXPECT_EQ(findNames("crate:door/open", ":/"), FoundNames{"crate:Door/open"});
    EXPECT_EQ(findNames("crate/position", ":/"), FoundNames{"crate/position"});
    // Unsaved node properties are not indexed.
    EXPECT_TRUE(findNames("crate/destroy", ":/").empty());
}

TEST_F(NameDatabaseTest, AddAndUpdateNodeFollowEdits)
{
    Node* crate = node("crate");
    crate->callInit(nullptr);
    // The fixture's search left the index valid, so this addition takes effect at once.
    NameDatabase::addNode(crate);
    EXPECT_EQ(findNames("crate", ":/"), FoundNames{"crate"});
    EXPECT_TRUE(findNames("crate:", ":/").empty());
    add<Door>(crate);
    // The update replaces the node's entries: the component appears, and "crate" is still found
    // only once.
    NameDatabase::updateNode(crate);
    EXPECT_EQ(findNames("crate", ":/"), FoundNames{"crate"});
    EXPECT_EQ(findNames("crate:", ":/"), FoundNames{"crate:Door"});
}

TEST_F(NameDatabaseTest, RemovingANodeKeepsNamesThatOnlyShareItsStart)
{
    indexName("tree", ItemType::Material);
    Node* tree = node("tree");
    add<Door>(child(tree, "leaf"));
    Node* house = node("treehouse");
    add<Door>(house);
    tree->callInit(nullptr);
    house->callInit(nullptr);
    NameDatabase::addNode(tree);
    // Adding takes one call for each node, but the single removal of the tree below also takes the
    // names of its leaf.
    NameDatabase::addNode(tree->getChild(Symbolize("leaf"), false));
    NameDatabase::addNode(house);
    NameDatabase::removeNode(tree);
    EXPECT_EQ(findNames("tree", ":/"), (FoundNames{"tree", "treehouse"})); // the material stays
    // "treehouse" begins with "tree" but goes on with a letter instead of a separator, so it is
    // not part of the removed subtree.
    EXPECT_EQ(findNames("tree:", ":/"), FoundNames{"treehouse:Door"});
    EXPECT_TRUE(findNames("tree.leaf", ":/").empty());
    EXPECT_EQ(findNames("treehouse/position", ":/"), FoundNames{"treehouse/position"});
}

TEST_F(NameDatabaseTest, RenamingMovesTheSubtreeNames)
{
    Node* tree = savedNode("tree");
    Node* leaf = savedNode("leaf", tree);
    add<Door>(leaf);
    tree->callInit(nullptr);
    setSceneState(SceneManager::SceneRunning);
    NameDatabase::clear();
    // This search also rebuilds the index, so the old names are really in it before the rename.
    ASSERT_EQ(findNames("tree.leaf:", ":/"), FoundNames{"tree.leaf:Door"});
    // Nothing is cleared or added by hand after this, so the rename itself has to move the names.
    // The leaf's full name starts with its parent's, which is why its component and property names
    // change as well.
    tree->setName("oak");
    EXPECT_TRUE(findNames("tree", ":/").empty());
    EXPECT_TRUE(findNames("tree.leaf:", ":/").empty());
    EXPECT_EQ(findNames("oak", ":/"), (FoundNames{"oak", "oak.leaf"}));
    EXPECT_EQ(findNames("oak.leaf:door/open", ":/"), FoundNames{"oak.leaf:Door/open"});
}
