// The editor's selection: its change events, picking at a point and in a
// box, its frame, the clipboard of nodes and colours, grouping.
#include "ui/korred/GuiRootFixture.h"

#include "Korrin/Korrin.h"
#include "components/logic/Counter.h"
#include "components/rendering/RenderBase2D.h"
#include "core/EventManager.h"
#include "core/Layer.h"
#include "core/NameDatabase.h"
#include "core/NodeUtils.h"
#include "core/PropertyManager.h"
#include "core/TemplateManager.h"
#include "core/tasks/TaskManager.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "platform/os/System.h"
#include "platform/window/RenderContext.h"
#include "ui/korred/modes/ObjectSelection.h"
#include "ui/korred/root/GUIManager.h"

#include <tinyxml.h>

#include <functional>
#include <string>
#include <vector>

namespace KRN::Test {
namespace {

// Counts the announcements of the selection. The total keeps growing through a test, so tests note
// it before an action and compare the difference.
struct ChangeCounter {
    int calls = 0;
    // The last payload that was not null, kept to check that the event carries the address of the
    // selection that changed.
    void* payload = nullptr;
    // The node manager announces renamed nodes too (without a payload).
    void on(void* p)
    {
        if (!p)
            return;
        ++calls;
        payload = p;
    }
};

// Nodes in a level under camera1, 128 x 102.4 world units on the 1280 x
// 1024 window (a tenth of a unit per pixel) about the origin, seen through
// the director's camera.
class SelectionTest : public EditorViewTest {
protected:
    void SetUp() override
    {
        EditorViewTest::SetUp();
        // The event belongs to a global manager and remembers the address of the counter, so
        // TearDown has to disconnect that same address before the fixture dies.
        Event* event = the<EventManager>()->getEvent(Symbolize("Korred_SelectionChanged"));
        event->connectMethod<ChangeCounter, &ChangeCounter::on>(&counter);
    }

    void TearDown() override
    {
        the<EventManager>()->getEvent(Symbolize("Korred_SelectionChanged"))->disconnect(&counter);
        // The property is set on the global GUI manager and would otherwise carry over into the
        // next test. It is put back before the base class tears down.
        setOutsideView(false);
        EditorViewTest::TearDown();
    }

    // A root of the level, in the ordered roots as a loaded level has it.
    static Node* root(const char* xml) { return levelRoot(xml); }
    // A root with a box of that size about its position.
    static Node* boxAt(const char* name, V2f position, V2f size, const char* layer = "main")
    {
        const std::string xml = "<node name=\"" + std::string(name) + "\" layer=\"" + layer + "\" position=\"" +
                                StringUtils::from(position) + "\"><Sizer size=\"" + StringUtils::from(size) +
                                "\"/></node>";
        return root(xml.c_str());
    }

    // Keeps the order of the selection, which several tests compare. A handle whose node has died
    // becomes "(gone)" instead of being dereferenced.
    static std::vector<std::string> fullNames(const ObjectSelection& s)
    {
        std::vector<std::string> names;
        for (PoolHandle h : s.items())
            names.emplace_back(Node::get(h) ? Node::get(h)->fullName().c_str() : "(gone)");
        return names;
    }

    static void setOutsideView(bool on)
    {
        // The property may not be registered yet when a test runs; preMain is called only when the
        // lookup fails, so that it does not run again on each call.
        if (!the<PropertyManager>()->get("GUIManager.selectPartiallyVisibleNodes"))
            GUIManager::preMain();
        the<PropertyManager>()->get("GUIManager.selectPartiallyVisibleNodes")->setString(the<GUIManager>(),
                                                                                         on ? "true" : "false");
    }

    // Takes the translation out of the node's full transformation, so the parents are included,
    // unlike position(), which is relative to the parent.
    static V2f worldOf(Node* node) { return V2f(node->transformation()[2]); }

    // The tests work on a selection of their own, not on the one held by the GUI manager.
    ObjectSelection selection;
    ChangeCounter counter;
};

TEST_F(SelectionTest, ChangesAreAnnouncedOnlyWhenMembershipChanges)
{
    Node* a = boxAt("a", V2f(0.0f), V2f(1.0f));
    Node* b = boxAt("b", V2f(4.0f, 0.0f), V2f(1.0f));
    Node* gone = boxAt("gone", V2f(8.0f, 0.0f), V2f(1.0f));
    Node* locked = boxAt("locked", V2f(-8.0f, 0.0f), V2f(1.0f), "back");
    struct Step {
        const char* what;
        std::function<void()> run;
        int events;
    };
    // The steps build on each other and cannot be reordered. The selection goes from a to b alone
    // (a swap, yet one event), gains gone and loses it to check(), then gains locked. Dropping
    // locked through applyLockedLayers raises no event, and removing b leaves nothing.
    const Step steps[] = {
        {"add", [&] { selection.addObject(a); }, 1},
        {"add again", [&] { selection.addObject(a); }, 0},
        {"remove unselected", [&] { selection.removeObject(b); }, 0},
        {"selectObject", [&] { selection.selectObject(b); }, 1},
        {"check, all live", [&] { selection.check(); }, 0},
        {"add the one to go", [&] { selection.addObject(gone); }, 1},
        {"check, one stale", [&] { NodeManager::destroy(gone, false); selection.check(); }, 1},
        {"add on a locked layer", [&] { selection.addObject(locked); }, 1},
        {"applyLockedLayers", [&] { selection.applyLockedLayers(); }, 0},
        {"remove", [&] { selection.removeObject(b); }, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Taken anew for each step, so that a wrong count in one step does not make the later ones
        // fail too.
        const int before = counter.calls;
        step.run();
        EXPECT_EQ(counter.calls - before, step.events);
    }
    EXPECT_EQ(counter.payload, &selection);
    EXPECT_TRUE(selection.empty()) << "the locked node fell out, the others were removed";
}

TEST_F(SelectionTest, ALayerIsSelectedWithoutItsLockedNodes)
{
    boxAt("m1", V2f(0.0f), V2f(1.0f));
    Node* inactive = boxAt("m2", V2f(2.0f, 0.0f), V2f(1.0f));
    // An inactive node is left out although its layer is neither hidden nor locked, which is why
    // only m1 and m3 are expected.
    inactive->setActive(false);
    boxAt("m3", V2f(4.0f, 0.0f), V2f(1.0f));
    boxAt("b1", V2f(6.0f, 0.0f), V2f(1.0f), "back");
    selection.addObjectsFromLayer(Layer::Main);
    EXPECT_EQ(fullNames(selection), (std::vector<std::string>{"m1", "m3"}));
    // The call starts over instead of adding to what is there: m1 and m3 are gone afterwards, even
    // though the locked layer contributes nothing.
    selection.addObjectsFromLayer(Layer::Back);
    EXPECT_TRUE(selection.empty()) << "back is locked";
}

TEST_F(SelectionTest, ErasingDestroysTheSelectedSceneNodes)
{
    Node* parent = boxAt("parent", V2f(0.0f), V2f(1.0f));
    Node* kid = loadRig("<node name=\"kid\"><Sizer size=\"1 1\"/></node>");
    parent->addChild(kid->handle);
    Node* other = boxAt("other", V2f(3.0f, 0.0f), V2f(1.0f));
    // Handles are taken while the nodes live. After the erase the pointers dangle, whereas a
    // handle can still be asked whether it is valid.
    const PoolHandle p = parent->handle, k = kid->handle, o = other->handle;
    selection.addObject(parent);
    // By the time erasing reaches this entry its handle is stale, so the loop has to tolerate
    // nodes that an earlier entry took along.
    selection.addObject(kid); // goes with its parent first
    selection.eraseAllObjects();
    EXPECT_FALSE(NodeManager::isValid(p));
    EXPECT_FALSE(NodeManager::isValid(k));
    EXPECT_TRUE(NodeManager::isValid(o));
    EXPECT_TRUE(selection.empty());
}

TEST_F(SelectionTest, AClickPicksTheSmallestBoxOnAVisibleUnlockedLayer)
{
    // Declared in both orders: the size decides, not the order.
    for (bool smallFirst : {true, false}) {
        SCOPED_TRACE(smallFirst);
        Node* small = nullptr;
        Node* large = nullptr;
        if (smallFirst) {
            small = boxAt("small", V2f(0.0f), V2f(2.0f));
            large = boxAt("large", V2f(0.5f, 0.0f), V2f(4.0f));
        } else {
            large = boxAt("large", V2f(0.5f, 0.0f), V2f(4.0f));
            small = boxAt("small", V2f(0.0f), V2f(2.0f));
        }
        std::vector<Node*> candidates;
        // The small box covers x from -1 to 1 and the large one from -1.5 to 2.5, so both hold x =
        // 0.2 and the smaller wins. At x = 1.4 the small box ends 0.4 away, still within the half
        // unit, and wins again.
        EXPECT_EQ(selection.getNodeAtPosition(V2f(0.2f, 0.0f), &candidates, false, nullptr), small->handle);
        EXPECT_EQ(candidates.size(), 2u);
        // Only the large box is under this point, but the small one is
        // within 5 pixels (half a unit) of it.
        EXPECT_EQ(selection.getNodeAtPosition(V2f(1.4f, 0.0f), nullptr, false, nullptr), small->handle);
        // Here the edge of the small box is 1.2 units away, beyond the tolerance, so only the
        // large one is left.
        EXPECT_EQ(selection.getNodeAtPosition(V2f(2.2f, 0.0f), nullptr, false, nullptr), large->handle);
        // Both nodes go before the next round, which creates the same names again and expects
        // exactly two candidates.
        NodeManager::destroy(small, false);
        NodeManager::destroy(large, false);
    }
}

TEST_F(SelectionTest, BackdropsHiddenAndLockedLayersAreNeverPicked)
{
    Node* backdrop = boxAt("backdrop", V2f(0.0f), V2f(400.0f));
    Node* hidden = boxAt("hidden", V2f(0.0f), V2f(2.0f), "back05");
    Node* locked = boxAt("locked", V2f(0.0f), V2f(3.0f), "front");
    // This is the smallest box of the four, so it would win by size if layer none were not
    // excluded.
    Node* none = boxAt("none", V2f(0.0f), V2f(1.0f), "none");
    Layer::visible[Layer::Back05] = 0;
    Layer::locked[Layer::Front] = 1;
    setOutsideView(true); // the backdrop, far larger than the view, is near the point too
    std::vector<Node*> candidates;
    // The candidate list is filled by nearness alone, before layers and backdrops are ruled out.
    // It can therefore hold four nodes while the returned handle is empty.
    EXPECT_EQ(selection.getNodeAtPosition(V2f(0.0f), &candidates, false, nullptr), PoolHandle());
    EXPECT_EQ(candidates.size(), 4u) << "all of them are near the point";

    Layer::visible[Layer::Back05] = 1;
    Layer::locked[Layer::Front] = 0;
    // With both layers usable again, the box of side 2 beats the one of side 3. The box of side 1
    // on layer none is still passed over.
    EXPECT_EQ(selection.getNodeAtPosition(V2f(0.0f), nullptr, false, nullptr), hidden->handle)
        << "shown again, the smallest pickable box; the backdrop and layer none still never";
    (void)backdrop;
    (void)locked;
    (void)none;
}

TEST_F(SelectionTest, AClickOnAChildPicksItsRootUnlessChildrenAreAsked)
{
    // The tree has no box of its own. Its children lie at world x = 13 and x = 7, so a hit on the
    // root can only come through one of them.
    Node* tree = root("<node name=\"tree\" layer=\"main\" position=\"10 0\">"
                      "<node name=\"leaf\" position=\"3 0\"><Sizer size=\"1 1\"/></node>"
                      "<node name=\"trunk\" position=\"-3 0\"><Sizer size=\"1 1\"/></node></node>");
    ASSERT_NE(tree, nullptr);
    Node* leaf = tree->getChild(Symbolize("leaf"), false);
    EXPECT_EQ(selection.getNodeAtPosition(V2f(13.0f, 0.0f), nullptr, false, nullptr), tree->handle);
    EXPECT_EQ(selection.getNodeAtPosition(V2f(13.0f, 0.0f), nullptr, true, nullptr), leaf->handle);
    // The search is limited to the leaf, while the point at x = 7 lies on the trunk. Asking for
    // children does not widen the list that was given.
    const std::vector<Node*> roots{leaf};
    EXPECT_EQ(selection.getNodeAtPosition(V2f(7.0f, 0.0f), nullptr, true, &roots), PoolHandle())
        << "only among the roots given";
}

TEST_F(SelectionTest, ABoxSelectsANodeHalfOutsideTheViewOnlyWhenAsked)
{
    // The view reaches x = 64.
    boxAt("inside", V2f(50.0f, 0.0f), V2f(4.0f));
    // This box spans x from 62 to 66: it crosses the edge of the view but lies wholly within the
    // band that ends at 70. So the view setting alone decides about it, for both ways of
    // selecting.
    boxAt("across", V2f(64.0f, 0.0f), V2f(4.0f));
    // Well inside both band and view, so only its hidden layer can keep it out.
    Node* hidden = boxAt("hidden", V2f(55.0f, 0.0f), V2f(2.0f), "back05");
    Layer::visible[Layer::Back05] = 0;
    const AxisAlignedBox2<float> band{V2f(40.0f, -10.0f), V2f(70.0f, 10.0f)};
    for (bool inside : {true, false}) {
        SCOPED_TRACE(inside);
        // Each call replaces the previous selection. The second round depends on this, as it
        // begins with two nodes selected and expects one.
        const auto select = [&] {
            if (inside)
                selection.selectNodesInsideAABB(band, nullptr, false);
            else
                selection.selectNodesIntersectingAABB(band, nullptr, false);
        };
        setOutsideView(false);
        select();
        EXPECT_EQ(fullNames(selection), std::vector<std::string>{"inside"});
        setOutsideView(true);
        select();
        EXPECT_EQ(fullNames(selection), (std::vector<std::string>{"inside", "across"}));
    }
    (void)hidden;
}

TEST_F(SelectionTest, TheFrameHasEightHandlesAndAGoneNodeClearsIt)
{
    Node* node = boxAt("frame", V2f(2.0f, 1.0f), V2f(4.0f, 2.0f));
    // The pivot is an offset from the position: 2 1 plus 1 0 gives the centre 3 1, while the
    // bounds stay around the position.
    node->setPivot(V2f(1.0f, 0.0f));
    selection.addObject(node);
    const ObjectSelection::GData g = selection.selectionGData();
    EXPECT_EQ(g.bounds.min, V2f(0.0f, 0.0f));
    EXPECT_EQ(g.bounds.max, V2f(4.0f, 2.0f));
    EXPECT_EQ(g.center, V2f(3.0f, 1.0f)) << "the pivot";
    // The order is fixed: the four corners from minimum x and maximum y, going along the top
    // first, then the midpoints of the top, right, bottom and left edges. Code that picks a handle
    // by index depends on it.
    const std::array<V2f, 8> handles{V2f(0, 2), V2f(4, 2), V2f(4, 0), V2f(0, 0),
                                     V2f(2, 2), V2f(4, 1), V2f(2, 0), V2f(0, 1)};
    EXPECT_EQ(g.handles, handles);

    Node* other = boxAt("other", V2f(10.0f, 1.0f), V2f(2.0f, 2.0f));
    selection.addObject(other);
    const ObjectSelection::GData two = selection.selectionGData();
    EXPECT_EQ(two.bounds.max, V2f(11.0f, 2.0f));
    // With more than one node the pivots no longer count: the positions 2 1 and 10 1 average to 6
    // 1, although the first node still has its pivot.
    EXPECT_EQ(two.center, V2f(6.0f, 1.0f)) << "the mean of the positions";

    selection.selectObject(node);
    // The node dies while selected. Asking for the frame must then drop the stale handle, announce
    // that once and return zeros, without a separate call to check().
    NodeManager::destroy(node, false);
    const int before = counter.calls;
    const ObjectSelection::GData zero = selection.selectionGData();
    EXPECT_TRUE(selection.empty());
    EXPECT_EQ(counter.calls, before + 1);
    EXPECT_EQ(zero.bounds.min, V2f(0.0f));
    EXPECT_EQ(zero.bounds.max, V2f(0.0f));
    EXPECT_EQ(zero.center, V2f(0.0f));
    EXPECT_EQ(zero.handles[5], V2f(0.0f));
}

// ---- Clipboard

TEST_F(SelectionTest, CopyPausesAndWritesTheNodesByLayerZWithoutAWrapper)
{
    Korrin* korrin = the<Korrin>();
    // Set running first, so that the pause seen below can only come from copy().
    korrin->setPaused(false);
    // Old text makes the next check meaningful: copying an empty selection overwrites the
    // clipboard instead of leaving it alone.
    System::setClipboardText("old");
    selection.copy();
    EXPECT_TRUE(korrin->paused());
    EXPECT_EQ(System::getClipboardText(), "") << "nothing selected";

    Node* high = root("<node name=\"high\" layer=\"main\"><SpriteRenderer layerZ=\"3\"/></node>");
    Node* low = root("<node name=\"low\" layer=\"main\" position=\"1 2\"><SpriteRenderer layerZ=\"1\"/></node>");
    // Selected in the opposite order to their depth, so that low coming first in the text proves
    // the sorting by layerZ, 1 before 3.
    selection.addObject(high);
    selection.addObject(low);
    selection.copy();
    // The depth is a level's own (never saved): the order tells.
    EXPECT_EQ(System::getClipboardText(), "<node name=\"low\" position=\"1.0 2.0\" layer=\"main\">\n"
                                          "\t<SpriteRenderer />\n"
                                          "</node>\n"
                                          "<node name=\"high\" layer=\"main\">\n"
                                          "\t<SpriteRenderer />\n"
                                          "</node>\n");
}

TEST_F(SelectionTest, PastedNodesComeBackWhereTheyWereOrCentredOnTheView)
{
    Node* a = boxAt("a", V2f(2.0f, 4.0f), V2f(1.0f));
    Node* b = boxAt("b", V2f(6.0f, 8.0f), V2f(1.0f));
    selection.addObject(a);
    selection.addObject(b);
    selection.copy();

    // An empty handle means no parent, and false keeps the copied positions. Afterwards the
    // selection holds the pasted nodes in place of the originals.
    selection.paste(PoolHandle(), false);
    ASSERT_EQ(selection.items().size(), 2u);
    Node* a2 = Node::get(selection.items()[0]);
    Node* b2 = Node::get(selection.items()[1]);
    EXPECT_NE(a2, a);
    EXPECT_EQ(a2->position(), V2f(2.0f, 4.0f));
    EXPECT_EQ(b2->position(), V2f(6.0f, 8.0f));
    EXPECT_EQ(a2->scope(), FixedSymbolize("level"));
    // Pasted roots join the end of the ordered list in the order of the text, so the second node
    // is the last root.
    EXPECT_EQ(NodeManager::orderedRootNodes().back(), b2);

    Camera2D* view = the<RenderManager>()->firstActiveCam();
    view->setTargetPosition(V2f(20.0f, -10.0f), true);
    // The copied positions 2 4 and 6 8 have their mean at 4 6, so centring on the view at 20 -10
    // has to move that mean by 16 -16. Only the mean is compared, with a small tolerance for
    // rounding.
    selection.paste(PoolHandle(), true);
    ASSERT_EQ(selection.items().size(), 2u);
    const V2f mean = (Node::get(selection.items()[0])->position() + Node::get(selection.items()[1])->position()) * 0.5f;
    EXPECT_NEAR(mean.x, 20.0f, 1e-4f);
    EXPECT_NEAR(mean.y, -10.0f, 1e-4f);
    // The saved definition must follow the live node, or saving the level would write the place
    // from the clipboard text.
    EXPECT_EQ(Node::get(selection.items()[0])->savedDef()->position, Node::get(selection.items()[0])->position());
}

TEST_F(SelectionTest, PastedNodesAreAnnouncedNamedAndPlacedOnALayer)
{
    ASSERT_EQ(NameDatabase::find("dummy", ":/", nullptr, 0), 0); // builds the index
    // Two nodes side by side without a wrapper, the form that copy() writes. The counter on the
    // crate listens for the pasted event, so its value shows how often the node was told.
    System::setClipboardText("<node name=\"crate\" position=\"1 1\"><Sizer size=\"1 1\"/>"
                             "<Counter event=\"owner.pasted\"/></node>"
                             "<node name=\"barrel\" layer=\"main\"><Sizer size=\"1 1\"/></node>");
    selection.paste(PoolHandle(), false);
    ASSERT_EQ(fullNames(selection), (std::vector<std::string>{"crate", "barrel"}));
    Node* crate = Node::get(selection.items()[0]);
    EXPECT_EQ(crate->layer(), Layer::Front) << "a root of layer none arrives on front";
    ASSERT_NE(crate->getComponent<Counter>(), nullptr);
    EXPECT_EQ(crate->getComponent<Counter>()->value(), 1u) << "told it was pasted";
    EXPECT_EQ(crate->savedDef()->layer, Layer::Front);
    EXPECT_EQ(Node::get(selection.items()[1])->layer(), Layer::Main);
    // The name index already existed before the paste, so finding the barrel shows that pasting
    // adds new nodes to it.
    NameDatabase::Results found;
    NameDatabase::find("barrel", ":/", &found, 0);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(std::string(found.front().second.c_str()), "barrel");

    // Pasted under a parent at a point: a child there, on the parent's layer.
    Node* shelf = boxAt("shelf", V2f(10.0f, 0.0f), V2f(1.0f), "back05");
    // The clipboard still holds the same two nodes. The expected position is the given point after
    // the camera's parallax conversion, read as the child's position relative to the shelf.
    selection.paste(shelf->handle, false, V2f(3.0f, 2.0f));
    ASSERT_EQ(selection.items().size(), 2u);
    Node* onShelf = Node::get(selection.items()[0]);
    EXPECT_EQ(onShelf->parent(), shelf);
    EXPECT_EQ(onShelf->effectiveLayer(), Layer::Back05);
    const V2f at = the<RenderManager>()->firstActiveCam()->worldToParallax(V2f(3.0f, 2.0f), Layer::None);
    EXPECT_EQ(onShelf->position(), at);
    // A node linked to a template must also record the new position as an override; one without
    // such a link has nothing to record, so either case passes.
    EXPECT_TRUE(the<TemplateManager>()->getLinkInfo(onShelf) == nullptr ||
                the<TemplateManager>()->checkOverridden(onShelf, the<PropertyManager>()->get("Node::Def.position")));
}

TEST_F(SelectionTest, APhysicalNodeIsRefusedUnderANonPhysicalParent)
{
    Node* shelf = boxAt("shelf", V2f(0.0f), V2f(1.0f));
    // One node with a body and one without, to show that a refusal skips just the offending node
    // and the rest of the text is still pasted.
    System::setClipboardText("<node name=\"ball\"><Box2dBody/></node><node name=\"label\"><Sizer size=\"1 1\"/></node>");
    GUIManager* gui = the<GUIManager>();
    // Notices of earlier work may already be there, so the test compares marks and expects exactly
    // one more.
    const size_t notes = gui->noticeMark();
    selection.paste(shelf->handle, false);
    EXPECT_EQ(fullNames(selection), std::vector<std::string>{"shelf.label"});
    ASSERT_EQ(gui->noticeMark(), notes + 1);
    EXPECT_EQ(gui->notifications().back().level, WarnLevel::Error);
    EXPECT_EQ(gui->notifications().back().text, "cannot add physical node to non physical parent!");
    EXPECT_EQ(shelf->children().size(), 1u);
    EXPECT_EQ(NodeManager::getNode(Symbolize("ball")), nullptr) << "nothing of it stays";
}

TEST_F(SelectionTest, TextThatHoldsNoNodesPastesNothingButIsAnnounced)
{
    Node* kept = boxAt("kept", V2f(0.0f), V2f(1.0f));
    // In turn: text that does not parse, an element that is not a node, a node hidden inside a
    // wrapper, and nothing at all. The third shows that only nodes at the top level of the text
    // count.
    for (const char* text : {"not xml", "<p>x</p>", "<a><node name=\"inner\"/></a>", ""}) {
        SCOPED_TRACE(text);
        selection.selectObject(kept);
        System::setClipboardText(text);
        // Both counts are read after selectObject, which raises an event of its own in some
        // rounds.
        const u32 nodes = NodeManager::numNodes();
        const int before = counter.calls;
        selection.paste(PoolHandle(), true);
        EXPECT_EQ(NodeManager::numNodes(), nodes);
        EXPECT_EQ(counter.calls, before + 1);
    }
}

TEST_F(SelectionTest, BlendColoursTravelAsTextIntoEverySelectedRenderer)
{
    Node* red = root("<node name=\"red\"><SpriteRenderer blendColor=\"1 0.5 0.25 1\"/></node>");
    Node* plain = boxAt("plain", V2f(0.0f), V2f(1.0f));
    selection.addObject(red);
    selection.copyMaterial();
    EXPECT_EQ(System::getClipboardText(), "1.0 0.5 0.25 1.0");
    // This node has a sizer but no renderer, so copying its colour clears the clipboard rather
    // than keeping the one copied before.
    selection.selectObject(plain);
    selection.copyMaterial();
    EXPECT_EQ(System::getClipboardText(), "") << "no renderer";

    Node* other = root("<node name=\"other\"><SpriteRenderer/></node>");
    selection.selectObject(red);
    selection.addObject(plain);
    selection.addObject(other);
    // Only two of the four channels are given. The missing ones become 0 instead of keeping the
    // old values, so alpha ends at 0 too.
    System::setClipboardText("0.2 0.4");
    const int before = counter.calls;
    selection.pasteMaterial();
    EXPECT_EQ(counter.calls, before + 1);
    // Names the colour in the renderer's definition; the template checks further down use it to
    // ask whether an instance overrides that value.
    PropertyBase* saved = the<PropertyManager>()->get("RenderBase2D::Def.blendColor");
    ASSERT_NE(saved, nullptr);
    // The colour lives in three places: the live value, the saved value and the definition. All
    // have to agree, and the node without a renderer between these two must not stop the paste.
    for (Node* node : {red, other}) {
        auto* renderer = node->getComponent<RenderBase2D>();
        EXPECT_EQ(renderer->blendColor(), Color4f(0.2f, 0.4f, 0.0f, 0.0f));
        EXPECT_EQ(renderer->savedBlendColor(), Color4f(0.2f, 0.4f, 0.0f, 0.0f));
        EXPECT_EQ(static_cast<RenderBase2D::Def*>(renderer->def())->blendColor, Color4f(0.2f, 0.4f, 0.0f, 0.0f));
    }

    // A template instance keeps the pasted colour as an override.
    TiXmlDocument templates;
    templates.Parse(R"(<root><node templateName="Lamp"><SpriteRenderer/></node></root>)");
    TemplateManager* manager = the<TemplateManager>();
    manager->parseScene(templates.RootElement()->FirstChildElement(), FixedSymbolize("level"));
    Node* lamp = root("<node name=\"lamp\" ref=\"Lamp\"/>");
    ASSERT_NE(lamp, nullptr);
    RenderBase2D* lampRenderer = lamp->getComponent<RenderBase2D>();
    ASSERT_NE(lampRenderer, nullptr);
    // Checked before pasting, so that the override found afterwards must stem from the paste.
    EXPECT_FALSE(manager->checkOverridden(lampRenderer, saved));
    selection.selectObject(lamp);
    // The clipboard still holds the two numbers from above, as nothing has been copied since.
    selection.pasteMaterial();
    EXPECT_TRUE(manager->checkOverridden(lampRenderer, saved));
    EXPECT_EQ(lampRenderer->blendColor(), Color4f(0.2f, 0.4f, 0.0f, 0.0f));
    // And its copy is a reference with what it overrides.
    selection.copy();
    // Only the reference and the overridden colour are written; the rest comes from the template.
    // The colour now has all four channels, with the zeros filled in.
    EXPECT_EQ(System::getClipboardText(), "<node name=\"lamp\" ref=\"Lamp\">\n"
                                          "\t<SpriteRenderer blendColor=\"0.2 0.4 0.0 0.0\" />\n"
                                          "</node>\n");

    const int beforeEmpty = counter.calls;
    System::setClipboardText("");
    selection.pasteMaterial();
    EXPECT_EQ(counter.calls, beforeEmpty) << "an empty clipboard changes nothing";
    EXPECT_EQ(red->getComponent<RenderBase2D>()->blendColor(), Color4f(0.2f, 0.4f, 0.0f, 0.0f));
}

// ---- Groups

TEST_F(SelectionTest, GroupingSiblingsKeepsTheirPlacesUnderANodeAtTheirCentre)
{
    Node* parent = boxAt("parent", V2f(10.0f, 5.0f), V2f(1.0f), "back05");
    Node* a = loadRig("<node name=\"a\" layer=\"main\"><Sizer size=\"1 1\"/></node>");
    Node* b = loadRig("<node name=\"b\" position=\"4 2\"><Sizer size=\"1 1\"/></node>");
    parent->addChild(a->handle);
    parent->addChild(b->handle);
    // World places are read before grouping, because the positions of the nodes are rewritten
    // relative to the group afterwards.
    const V2f worldA = worldOf(a), worldB = worldOf(b);
    selection.addObject(a);
    selection.addObject(b);
    const int before = counter.calls;
    selection.mergeSelection();
    EXPECT_EQ(counter.calls, before + 1);
    ASSERT_EQ(selection.items().size(), 1u);
    Node* group = Node::get(selection.items()[0]);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->parent(), parent);
    // The siblings sit at 0 0 and 4 2 inside the parent, so the centre is 2 1 in the parent's
    // space, or 12 6 in the world. To stay in place they become -2 -1 and 2 1 within the group.
    EXPECT_EQ(group->position(), V2f(2.0f, 1.0f));
    EXPECT_EQ(group->effectiveLayer(), Layer::Back05) << "the parent's layer";
    EXPECT_EQ(a->parent(), group);
    EXPECT_EQ(b->parent(), group);
    EXPECT_EQ(worldOf(a), worldA);
    EXPECT_EQ(worldOf(b), worldB);
    // Both lose their own layer, live and saved, and take the one of the parent chain. For the
    // first node this is a real change, since it was loaded on main.
    for (Node* n : {a, b}) {
        EXPECT_EQ(n->layer(), Layer::None);
        EXPECT_EQ(n->savedDef()->layer, Layer::None);
        EXPECT_EQ(n->effectiveLayer(), Layer::Back05);
    }
    // The group takes the place of both siblings; neither may remain listed under the old parent
    // as well.
    EXPECT_EQ(parent->children(), std::vector<Node*>{group});

    // Different parents: nothing.
    Node* loner = boxAt("loner", V2f(0.0f), V2f(1.0f));
    selection.selectObject(a);
    // One node is inside the group and the other is a root, so there is no common parent to put a
    // new group under. The selection must come through unchanged.
    selection.addObject(loner);
    selection.mergeSelection();
    EXPECT_EQ(a->parent(), group);
    EXPECT_EQ(loner->parent(), nullptr);
    EXPECT_EQ(selection.items().size(), 2u);
}

TEST_F(SelectionTest, GroupingRootsMakesARootOnTheFirstNodesLayer)
{
    Node* a = boxAt("a", V2f(0.0f), V2f(1.0f), "front03");
    Node* b = boxAt("b", V2f(4.0f, 2.0f), V2f(1.0f), "main");
    // The order of adding matters: the group takes the layer of the first node, and the second
    // moves from main to front03 with it.
    selection.addObject(a);
    selection.addObject(b);
    selection.mergeSelection();
    Node* group = selection.firstObject();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->parent(), nullptr);
    EXPECT_EQ(group->position(), V2f(2.0f, 1.0f));
    EXPECT_EQ(group->layer(), Layer::Front03);
    EXPECT_EQ(group->savedDef()->layer, Layer::Front03);
    EXPECT_EQ(b->effectiveLayer(), Layer::Front03);
    const auto& roots = NodeManager::orderedRootNodes();
    // The group must be listed as a root exactly once, and its members no longer, or they would be
    // handled both as roots and as children.
    EXPECT_EQ(std::count(roots.begin(), roots.end(), group), 1);
    EXPECT_EQ(std::count(roots.begin(), roots.end(), a), 0);
}

TEST_F(SelectionTest, UngroupingKeepsEachChildsWorldTransform)
{
    // The group is moved, rotated and scaled unequally, so taking over a child's position alone
    // would misplace it. Each child has to absorb the whole transformation of the group.
    Node* group = root("<node name=\"group\" layer=\"main\" position=\"3 -2\" rotation=\"0.5235988\" scale=\"2 1\">"
                       "<node name=\"a\" position=\"1 0\"><Sizer size=\"1 1\"/></node>"
                       "<node name=\"b\" position=\"-1 2\" rotation=\"0.3\" scale=\"1.5 1.5\"><Sizer size=\"1 1\"/>"
                       "</node></node>");
    ASSERT_NE(group, nullptr);
    // Taken beforehand, because the group is destroyed below and its pointer may not be used after
    // that.
    const PoolHandle handle = group->handle;
    // A copy of the list, since ungrouping empties or destroys the one inside the group.
    std::vector<Node*> kids = group->children();
    std::vector<Decomposition> before;
    for (Node* kid : kids)
        before.push_back(decompose(kid->transformation()));
    selection.addObject(group);
    selection.splitMergedSelection();
    EXPECT_FALSE(NodeManager::isValid(handle)) << "a group without components goes";
    ASSERT_EQ(selection.items().size(), 2u);
    for (size_t i = 0; i < kids.size(); ++i) {
        SCOPED_TRACE(i);
        Node* kid = kids[i];
        EXPECT_EQ(kid->parent(), nullptr);
        EXPECT_TRUE(selection.isSelected(kid->handle));
        // The children had no layer of their own and were drawn on the group's; as roots they need
        // it written on themselves.
        EXPECT_EQ(kid->layer(), Layer::Main);
        const Decomposition after = decompose(kid->transformation());
        EXPECT_NEAR(after.position.x, before[i].position.x, 1e-5f);
        EXPECT_NEAR(after.position.y, before[i].position.y, 1e-5f);
        EXPECT_NEAR(after.rotation, before[i].rotation, 1e-5f);
        EXPECT_NEAR(after.scale.x, before[i].scale.x, 1e-5f);
        EXPECT_NEAR(after.scale.y, before[i].scale.y, 1e-5f);
        // Position and rotation must reach the saved definition as well, or a saved level would
        // put the child back at its old values within the group.
        EXPECT_EQ(kid->savedDef()->position, kid->position());
        EXPECT_EQ(kid->savedDef()->rotation, kid->rotation());
    }
    const auto& roots = NodeManager::orderedRootNodes();
    EXPECT_EQ(std::count(roots.begin(), roots.end(), kids[0]), 1);

    selection.clear();
    selection.splitMergedSelection(); // nothing selected: nothing happens
    EXPECT_TRUE(selection.empty());
}

TEST_F(SelectionTest, AGroupWithComponentsStaysWhenUngrouped)
{
    Node* group = root("<node name=\"group\" layer=\"main\"><Sizer size=\"1 1\"/>"
                       "<node name=\"a\" position=\"1 0\"/></node>");
    Node* parent = boxAt("holder", V2f(5.0f, 5.0f), V2f(1.0f));
    // The helper lists the group among the ordered roots, so it is taken out of there before it
    // becomes a child.
    NodeManager::unRoot(group);
    parent->addChild(group->handle);
    Node* a = group->children().front();
    const V2f world = worldOf(a);
    selection.addObject(group);
    selection.splitMergedSelection();
    // The sizer is what keeps the group alive here: it loses its children but remains as a node of
    // its own.
    EXPECT_TRUE(NodeManager::isValid(group->handle));
    EXPECT_TRUE(group->children().empty());
    // The child moves up one step to the group's parent, not out to the roots, and stays at 6 5 in
    // the world.
    EXPECT_EQ(a->parent(), parent);
    EXPECT_EQ(worldOf(a), world);
}

} // namespace
} // namespace KRN::Test
