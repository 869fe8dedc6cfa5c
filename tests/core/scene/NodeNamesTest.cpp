#include "core/scene/SceneFixture.h"

#include "core/NodeUtils.h"

#include <tinyxml.h>

#include <string>
#include <vector>

using namespace KRN;
using namespace KRN::Test;

namespace {

Symbol S(const char* text) { return Symbolize(text); }

using NodeNamesTest = SceneTest;

} // namespace

TEST_F(NodeNamesTest, FullNamesJoinTheNamesFromTheRoot)
{
    Node* root = node("root");
    Node* branch = child(root, "branch");
    Node* leaf = child(branch, "leaf");
    root->callInit(nullptr);
    EXPECT_EQ(leaf->fullName(), S("root.branch.leaf"));
    EXPECT_EQ(NodeManager::getNode(S("root.branch.leaf")), leaf);
    EXPECT_EQ(root->getChildByPath("branch.leaf"), leaf);
    EXPECT_EQ(Node::find(S("root.branch")), branch);
}

TEST_F(NodeNamesTest, ALongPathIsNeverCutToTheNameOfAnotherNode)
{
    Node* root = node("p");
    const std::string name(253, 'x'); // "p." and the name: 255 characters
    Node* near = child(root, name.c_str());
    root->callInit(nullptr);
    EXPECT_EQ(root->getChildByPath(name.c_str()), near);
    const std::string longer(300, 'x');
    EXPECT_EQ(root->getChildByPath(longer.c_str()), nullptr);
}

// A child's full name is the parent's, a point and the name, cut at the
// longest text a symbol keeps, wherever the cut falls.
TEST_F(NodeNamesTest, AChildsFullNameIsCutAtTheLongestSymbol)
{
    struct Case {
        size_t parent;
        size_t name;
    };
    const Case cases[] = {{1000, 100}, {1021, 5}, {1022, 5}, {1023, 5}, {1100, 5}, {10, 2000}};
    for (const Case& c : cases) {
        const std::string parentName(c.parent, 'p');
        const std::string name(c.name, 'n');
        Node* root = node(parentName.c_str());
        Node* leaf = child(root, name.c_str());
        root->callInit(nullptr);
        const std::string kept = std::string(root->fullName().c_str()) + "." + leaf->name().c_str();
        const std::string expected = kept.substr(0, MaxSymbolLength);
        EXPECT_EQ(std::string(leaf->fullName().c_str()), expected) << c.parent << " " << c.name;
        // Cut to the parent's own full name, the name stays the parent's.
        if (expected != root->fullName().c_str()) {
            EXPECT_EQ(NodeManager::getNode(expected.c_str()), leaf) << c.parent << " " << c.name;
        }
        NodeManager::destroy(root, false);
    }
}

// More children than fit the names' scratch on the stack, one of them named
// by its handle: every full name is the one its own path makes, also after
// the parent is renamed.
TEST_F(NodeNamesTest, ManyChildrenAndOneNamedByHandleAllGetTheirFullNames)
{
    Node* root = node("orchard");
    std::vector<Node*> kids;
    Node* unnamed = nullptr;
    for (int i = 0; i < 21; ++i) {
        if (i == 9) {
            unnamed = NodeManager::createFromScratch(FixedSymbolize("level"));
            root->addChild(unnamed->handle);
            kids.push_back(nullptr);
        } else {
            kids.push_back(child(root, ("apple" + std::to_string(i)).c_str()));
        }
    }
    Node* seed = child(unnamed, "seed");
    root->callInit(nullptr);
    const auto check = [&](const std::string& rootName) {
        for (int i = 0; i < 21; ++i) {
            if (!kids[i])
                continue;
            const std::string full = rootName + ".apple" + std::to_string(i);
            EXPECT_EQ(std::string(kids[i]->fullName().c_str()), full);
            EXPECT_EQ(NodeManager::getNode(full.c_str()), kids[i]) << full;
        }
        const std::string viaHandle = rootName + "." + std::to_string(unnamed->handle.value()) + ".seed";
        EXPECT_EQ(std::string(seed->fullName().c_str()), viaHandle);
        EXPECT_EQ(NodeManager::getNode(viaHandle.c_str()), seed);
    };
    check("orchard");
    root->setName("grove");
    check("grove");
    EXPECT_EQ(NodeManager::getNode("orchard.apple20"), nullptr);
}

TEST_F(NodeNamesTest, UnnamedNodeIsNamedAfterItsHandleAndInternsNothingUntilAsked)
{
    Node* root = node("root");
    Node* n = NodeManager::createFromScratch(FixedSymbolize("level"));
    Node* leaf = child(n, "leaf");
    root->addChild(n->handle);
    root->callInit(nullptr);
    const std::string handle = std::to_string(n->handle.value());
    const size_t names = SymbolCount();
    // Found through the handle.
    EXPECT_EQ(NodeManager::getNode(("root." + handle + ".leaf").c_str()), leaf);
    EXPECT_EQ(root->getChildByPath((handle + ".leaf").c_str()), leaf);
    EXPECT_EQ(SymbolCount(), names);
    EXPECT_EQ(std::string(n->name().c_str()), handle);
    EXPECT_EQ(std::string(leaf->fullName().c_str()), "root." + handle + ".leaf");
    EXPECT_EQ(NodeManager::getNode(leaf->fullName()), leaf);
    // A child that takes a taken name later is made unique among its siblings alone.
    Node* twin = child(n, "twin");
    twin->callInit(nullptr, InitStage::Created, false);
    twin->setName("leaf");
    EXPECT_EQ(n->getChildByPath("leaf_001"), twin);
    // The next node in the slot has another name.
    const u16 slot = n->handle.index();
    NodeManager::destroy(n, false);
    Node* next = NodeManager::createFromScratch(FixedSymbolize("level"));
    ASSERT_EQ(next->handle.index(), slot);
    EXPECT_NE(std::string(next->name().c_str()), handle);
    EXPECT_EQ(NodeManager::getNode(handle.c_str()), nullptr);
}

TEST_F(NodeNamesTest, RenameCollisionGetsTheNextNumberedName)
{
    Node* root = node("root");
    child(root, "tree");
    Node* second = child(root, "bush");
    Node* below = child(second, "twig");
    root->callInit(nullptr);

    second->setName("tree");
    EXPECT_EQ(second->name(), S("tree_001"));
    EXPECT_EQ(second->fullName(), S("root.tree_001"));
    // Descendants follow the new path and keep their names.
    EXPECT_EQ(below->name(), S("twig"));
    EXPECT_EQ(below->fullName(), S("root.tree_001.twig"));
    EXPECT_EQ(NodeManager::getNode(S("root.tree_001.twig")), below);
    EXPECT_EQ(NodeManager::getNode(S("root.bush")), nullptr);
    EXPECT_EQ(NodeManager::getNode(S("root.bush.twig")), nullptr);

    // A node attached later takes its full name when it is named (or initialised).
    Node* third = child(root, "tree");
    third->updatePathName(true);
    EXPECT_EQ(third->fullName(), S("root.tree_002"));
}

// A numbered name is the node's own part of the numbered full name: a name
// with dots in it is not cut at its last dot, or the node's full name would
// no longer be its parent's path and its name, and a save and load would
// give it another.
TEST_F(NodeNamesTest, ANumberedNameWithDotsKeepsItsFullNameItsPath)
{
    Node* first = node("le6 2.75");
    first->callInit(nullptr);
    Node* second = node("le6 2.75");
    second->callInit(nullptr);
    EXPECT_EQ(second->name(), S("le6 2._076"));
    EXPECT_EQ(second->fullName(), S("le6 2._076"));
    EXPECT_EQ(NodeManager::getNode(S("le6 2._076")), second);

    Node* root = node("p");
    child(root, "a.b");
    Node* twin = child(root, "other");
    root->callInit(nullptr);
    twin->setName("a.b");
    EXPECT_EQ(twin->name(), S("a.b_001"));
    EXPECT_EQ(twin->fullName(), S("p.a.b_001"));
    EXPECT_EQ(NodeManager::getNode(S("p.a.b_001")), twin);
}

TEST_F(NodeNamesTest, NewNodeNamesCountUpFromTheTrailingNumber)
{
    struct Case {
        const char* taken[3];
        const char* asked;
        const char* expected;
    };
    const Case cases[] = {
        {{"free_not", nullptr}, "free", "free"},
        {{"Node", nullptr}, "Node", "Node_001"},
        {{"tree", nullptr}, "tree", "tree_001"},
        {{"tree_001", nullptr}, "tree_001", "tree_002"},
        {{"tree5", nullptr}, "tree5", "tree_006"},
        {{"a_099", nullptr}, "a_099", "a_100"},
        {{"a_099", "a_100", nullptr}, "a_099", "a_101"},
        {{"123", nullptr}, "123", "123_001"},
    };
    for (const Case& c : cases) {
        std::vector<Node*> made;
        for (const char* name : c.taken)
            if (name) {
                made.push_back(node(name));
                made.back()->callInit(nullptr);
            }
        EXPECT_EQ(std::string(NodeUtils::getNewNodeName(S(c.asked)).c_str()), c.expected) << c.asked;
        for (Node* n : made)
            NodeManager::destroy(n, false);
    }
    EXPECT_EQ(NodeUtils::getNewNodeName(EmptySymbol), EmptySymbol);
}

TEST_F(NodeNamesTest, DestroyedNodeFreesItsName)
{
    Node* root = node("root");
    Node* tree = child(root, "tree");
    root->callInit(nullptr);
    NodeManager::destroy(tree, false);
    EXPECT_EQ(NodeManager::getNode(S("root.tree")), nullptr);
    EXPECT_TRUE(root->children().empty());
    Node* again = child(root, "tree");
    again->updatePathName(true);
    EXPECT_EQ(again->fullName(), S("root.tree"));
    EXPECT_EQ(NodeManager::getNode(S("root.tree")), again);
}

TEST_F(NodeNamesTest, DeletedNodeElementKeepsItsNameAndReadsNothingMore)
{
    TiXmlDocument doc;
    doc.Parse("<node name=\"ruin\" deleted=\"true\" position=\"5 5\"><node name=\"stone\"/><Door open=\"true\"/></node>");
    Node* n = NodeManager::createFromXml(doc.RootElement(), FixedSymbolize("level"));
    EXPECT_EQ(n->name(), S("ruin"));
    EXPECT_TRUE(n->deleted());
    EXPECT_TRUE(n->children().empty());
    EXPECT_TRUE(n->components().empty());
    EXPECT_EQ(n->savedDef(), nullptr);
    EXPECT_EQ(n->position(), V2f(0.0f));
    EXPECT_EQ(n->initStage(), 0);
    // Not registered: the name is free for another node.
    Node* other = node("ruin");
    other->callInit(nullptr);
    EXPECT_EQ(other->fullName(), S("ruin"));
    EXPECT_EQ(NodeManager::getNode(S("ruin")), other);
}

TEST_F(NodeNamesTest, SecondRegistrationOfANameKeepsTheFirstNode)
{
    Node* a = node("same");
    Node* b = node("same");
    NodeManager::setNodeName(a, S("same"));
    NodeManager::setNodeName(b, S("same"));
    EXPECT_EQ(NodeManager::getNode(S("same")), a);
    NodeManager::removeNodeName(b); // not b's entry: stays
    EXPECT_EQ(NodeManager::getNode(S("same")), a);
}

TEST_F(NodeNamesTest, AnEmptyNodeHasTheDefaultsTheNameAndTheScope)
{
    Node* made = NodeUtils::createEmptyNode("worldBody", FixedSymbolize("level"));
    ASSERT_NE(made, nullptr);
    made->callInit(nullptr);
    EXPECT_EQ(NodeManager::getNode(S("worldBody")), made);
    EXPECT_EQ(made->parent(), nullptr);
    EXPECT_TRUE(made->components().empty());
    EXPECT_EQ(made->position(), V2f(0.0f, 0.0f));
    EXPECT_EQ(made->scale(), V2f(1.0f, 1.0f));
    EXPECT_STREQ(made->scope().c_str(), "level");
    ASSERT_NE(made->savedDef(), nullptr);
    EXPECT_EQ(made->savedDef()->name, S("worldBody"));
    EXPECT_STREQ(made->savedDef()->scope.c_str(), "level");

    // Without a name the node is named after its handle; its saved Def has none.
    Node* anonymous = NodeUtils::createEmptyNode(nullptr, FixedSymbol());
    EXPECT_FALSE(anonymous->name().empty());
    EXPECT_TRUE(anonymous->savedDef()->name.empty());
}

TEST_F(NodeNamesTest, ADefReadsTheNameItsElementGivesWhicheverNameTheNodeWasMadeWith)
{
    TiXmlDocument doc;
    doc.Parse("<node name=\"well\" position=\"2 3\" />");
    const struct {
        const char* madeName;
    } cases[] = {{"well"}, {"spring"}, {""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.madeName);
        Node::Def def;
        Node::xmlToDef(&def, doc.RootElement(), S(c.madeName));
        EXPECT_EQ(def.name, S("well"));
        EXPECT_EQ(def.position, V2f(2.0f, 3.0f));
    }
}
