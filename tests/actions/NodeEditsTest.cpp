// The editor's node operations: transform edits under the editor's modes and
// the physics rule, property edits and their undo steps, renderers and depth,
// layers, pivots and resets, template instances, selection of a child, and
// baking a node's transform into its paths and leaves.
#include "actions/ActionFixture.h"
#include "components/box2d/PhysicsFixture.h"

#include "actions/EditActions.h"
#include "actions/UndoManager.h"
#include "common/NoticeRecorder.h"
#include "components/animation/PhysicsAnimator.h"
#include "components/box2d/Box2dFixture.h"
#include "components/geometry/Path.h"
#include "components/logic/ConditionalEvent.h"
#include "core/EditMode.h"
#include "core/GameClock.h"
#include "core/NodeUtils.h"
#include "core/Notices.h"
#include "core/PropertyManager.h"
#include "core/TemplateManager.h"
#include "core/tasks/TaskManager.h"
#include "math/Math.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace KRN::Test {

namespace {

// Copies the payload while the edit still holds it.
struct EditHeard {
    // One counter for the three handlers; movement and angle hold the payload of the last call.
    int calls = 0;
    V2f movement{0.0f, 0.0f};
    float angle = 0.0f;
    void onMove(void* payload)
    {
        ++calls;
        movement = *static_cast<const V2f*>(payload);
    }
    void onTurn(void* payload)
    {
        ++calls;
        angle = *static_cast<const float*>(payload);
    }
    // For events of which just the number matters: the payload is not read, so its type is free.
    void onAny(void*) { ++calls; }
};

} // namespace

// A dial whose setter bounds its turns to 0 .. 10, telling when it does, and
// whose mark's setter tells of every value it takes.
class EditDial : public Component {
    KRN_COMPONENT(EditDial, Component, 0)
public:
    struct Def : Component::Def {
        float turns = 0.0f;
        float mark = 0.0f;
    };
    static void declareProperties(ComponentProperties<EditDial>& p)
    {
        // Ties the name to getter, setter and Def field, so that a text edit of the live value
        // passes through the setter with its bound and its notice.
        p.accessor("turns", &EditDial::turns, &EditDial::setTurns, &Def::turns);
        p.accessor("mark", &EditDial::mark, &EditDial::setMark, &Def::mark);
    }
    float turns() const { return m_turns; }
    void setTurns(float turns)
    {
        m_turns = std::clamp(turns, 0.0f, 10.0f);
        // Tells only when the bound changed the value: 25 becomes 10 and is told, 10 stays 10 in
        // silence.
        if (m_turns != turns)
            Notices::notify(WarnLevel::Warning, "turns bounded to 0 .. 10", this);
    }
    float mark() const { return m_mark; }
    void setMark(float mark)
    {
        m_mark = mark;
        Notices::notify(WarnLevel::Note, "mark set", this);
    }

private:
    float m_turns = 0.0f;
    float m_mark = 0.0f;
};

// Makes the component known by name, as the dial test loads it from XML and looks up EditDial::Def
// properties by their full names.
KRN_REGISTER_COMPONENT(EditDial)

namespace {

// The tests depend on these values: Crate's position (1, 1) is the start and the undo result of
// the moves, Tilted's 0.3 is what a reset must clear, Boulder has a body so that a parent without
// one refuses it, and Tower nests two levels so that a layer change has to travel up to the root.
const char* const nodeEditTemplates = R"(<root>
    <node templateName="Crate" position="1 1"/>
    <node templateName="Tilted" rotation="0.3"/>
    <node templateName="Rock"><Path points="-1 -1, 1 -1, 1 1, -1 1"/></node>
    <node templateName="Boulder"><Box2dBody/></node>
    <node templateName="Tower"><node name="floor"><node name="roof"/></node></node>
</root>)";

} // namespace

class NodeEditTest : public PhysicsTest {
protected:
    // The templates go into the level scope, which instances made from them carry later. Clearing
    // the notices last lets a test expect an exact number of them.
    void SetUp() override
    {
        PhysicsTest::SetUp();
        the<TaskManager>()->init(64);
        TiXmlDocument document;
        document.Parse(nodeEditTemplates);
        the<TemplateManager>()->parseScene(document.RootElement()->FirstChildElement(), SceneManager::levelScope());
        notices.clear(); // those of the set-up
    }
    void TearDown() override
    {
        // Undo history, editor mode, pause and templates live in singletons, so whatever a test
        // leaves in them would reach the next one.
        Singleton<UndoManager>::destroyInstance();
        the<EditMode>()->resetEditor();
        the<GameClock>()->setPaused(false);
        PhysicsTest::TearDown();
        Singleton<TaskManager>::destroyInstance();
        the<TemplateManager>()->clear();
    }

    // Sets the three switches together, so a test states the whole editing state in one call;
    // leaving out the mode puts it back to Select.
    static void editor(bool on, bool paused, Mode::Tag mode = Mode::Select)
    {
        the<EditMode>()->setEditorActive(on);
        the<EditMode>()->setMode(mode);
        the<GameClock>()->setPaused(paused);
    }
    // The command names from the oldest to the newest, with "Snap" as the marker that closes a
    // step. They are copied, so the list stays good after an undo or a clear.
    static std::vector<std::string> commands()
    {
        std::vector<std::string> names;
        for (const Actions::Command* c : the<UndoManager>()->commands())
            names.emplace_back(c->name().c_str());
        return names;
    }
    static bool overridden(const void* object, PropertyBase* property)
    {
        return the<TemplateManager>()->checkOverridden(object, property);
    }
    static PropertyBase* property(const char* fullName) { return the<PropertyManager>()->get(fullName); }
    // Searches below the direct children too: the tests find a roof inside a floor inside a tower.
    static Node* child(Node* node, const char* name) { return node->getChild(Symbolize(name), true); }
    static LampRenderer* lamp(Node* node, float z)
    {
        auto* l = static_cast<LampRenderer*>(node->addComponent(FixedSymbolize("LampRenderer")));
        node->initComponent(l);
        l->setLayerZ(z);
        return l;
    }

    NoticeRecorder notices;
};

// In the editor's select mode a move reaches the saved Def and its template
// override; in the animation mode only the live node moves. Both record the
// undo command first and tell the movement.
TEST_F(NodeEditTest, AMoveWritesTheDefOutsideTheAnimationModeOnly)
{
    struct Case {
        Mode::Tag mode;
        V2f def;
        bool overridden;
    };
    // Both rows make the same move. Select saves (3, 4) and marks the override; Animation leaves
    // the Def at the template's (1, 1) without a mark.
    const Case cases[] = {{Mode::Select, {3.0f, 4.0f}, true}, {Mode::Animation, {1.0f, 1.0f}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        Node* crate = load(R"(<node name="crate" ref="Crate"/>)");
        ASSERT_NE(crate, nullptr);
        editor(true, true, c.mode);
        EditHeard heard;
        the<EventManager>()->getEvent(crate, "onPositionEdited")->connectMethod<EditHeard, &EditHeard::onMove>(&heard);

        NodeUtils::setNodePosition(crate, V2f(3.0f, 4.0f), true, true);
        EXPECT_EQ(crate->position(), V2f(3.0f, 4.0f));
        EXPECT_EQ(crate->savedDef()->position, c.def);
        EXPECT_EQ(overridden(crate, CachedDefs::nodeDefPosition), c.overridden);
        EXPECT_EQ(commands(), std::vector<std::string>{"moveTo"});
        EXPECT_EQ(heard.calls, 1);
        // The listener gets the way moved, (3, 4) - (1, 1) = (2, 3), not the new position.
        EXPECT_EQ(heard.movement, V2f(2.0f, 3.0f));

        // Takes the command off the history too, which the exact comparison in the next round
        // needs.
        the<UndoManager>()->undo();
        EXPECT_EQ(crate->position(), V2f(1.0f, 1.0f));
        EXPECT_EQ(crate->savedDef()->position, V2f(1.0f, 1.0f));
        NodeManager::destroy(crate, false);
    }
}

// A body under a parent belongs to the physics edit mode: outside it a move
// does nothing at all, a scale changes the node only. A root body follows its
// node, and its saved pose with the Def flag.
TEST_F(NodeEditTest, ABodyUnderAParentIsEditedOnlyInThePhysicsEditMode)
{
    Node* cart = load(R"(<node name="cart"><node name="wheel" position="1 1"><Box2dBody/></node></node>)");
    Node* wheel = child(cart, "wheel");
    ASSERT_NE(wheel, nullptr);
    // With the editor off the wheel's body is out of reach, since it hangs under the cart. The
    // refused move leaves no command and tells nobody.
    editor(false, false);
    EditHeard moved, scaled;
    the<EventManager>()->getEvent(wheel, "onPositionEdited")->connectMethod<EditHeard, &EditHeard::onAny>(&moved);
    the<EventManager>()->getEvent(wheel, "onScaleEdited")->connectMethod<EditHeard, &EditHeard::onAny>(&scaled);

    NodeUtils::setNodePosition(wheel, V2f(3.0f, 4.0f), true, true);
    EXPECT_EQ(wheel->position(), V2f(1.0f, 1.0f));
    EXPECT_TRUE(commands().empty());
    EXPECT_EQ(moved.calls, 0);

    wheel->setPosition(V2f(5.0f, 5.0f)); // where an adapted body would jump to
    // The scale reaches the node and the history but not the body, and no event is told. Had the
    // body been adapted, it would have taken over the (5, 5) set above.
    NodeUtils::setNodeScale(wheel, V2f(2.0f, 2.0f), true, true);
    EXPECT_EQ(wheel->scale(), V2f(2.0f, 2.0f));
    EXPECT_EQ(bodyOf(wheel)->position(), V2f(1.0f, 1.0f)) << "the body stays";
    EXPECT_EQ(scaled.calls, 0);
    EXPECT_EQ(commands(), std::vector<std::string>{"scaleTo"});

    // Editor on, clock paused, Select mode: now the body under a parent may be moved, and the
    // event is told for the first time.
    editor(true, true);
    NodeUtils::setNodePosition(wheel, V2f(3.0f, 4.0f), true, false);
    EXPECT_EQ(bodyOf(wheel)->position(), V2f(3.0f, 4.0f));
    EXPECT_EQ(moved.calls, 1);

    editor(false, false);
    Node* stone = load(R"(<node name="stone" position="1 1"><Box2dBody/></node>)");
    NodeUtils::setNodePosition(stone, V2f(3.0f, 4.0f), false, false);
    EXPECT_EQ(bodyOf(stone)->position(), V2f(3.0f, 4.0f));
    EXPECT_EQ(stone->savedDef()->position, V2f(1.0f, 1.0f));
    // A rotation with the Def flag saves the whole pose, so the position left unsaved by the move
    // before is written along with the angle.
    NodeUtils::setNodeRotation(stone, 0.5f, true, false);
    EXPECT_FLOAT_EQ(bodyOf(stone)->angle(), 0.5f);
    EXPECT_EQ(stone->savedDef()->position, V2f(3.0f, 4.0f)) << "the body's saved pose follows with the flag";
    EXPECT_FLOAT_EQ(stone->savedDef()->rotation, 0.5f);
}

// The change of angle is unwrapped; an animator that keeps its posture
// turns its target by it.
TEST_F(NodeEditTest, ARotationTellsTheUnwrappedChangeAndThePostureFollows)
{
    Node* arm = loadNode(R"(<node name="arm" rotation="3"><PhysicsAnimator preservePosture="true"/></node>)",
                         InitStage::LevelStarted);
    ASSERT_NE(arm, nullptr);
    auto* animator = arm->getComponent<PhysicsAnimator>();
    ASSERT_NE(animator, nullptr);
    EditHeard heard;
    the<EventManager>()->getEvent(arm, "onRotationEdited")->connectMethod<EditHeard, &EditHeard::onTurn>(&heard);
    const float before = animator->postureTarget();

    // From 3 to -3 the plain difference is -6. Adding a full turn gives 2 * PI - 6, about 0.283:
    // the short way over PI, which the listener and the posture both get.
    NodeUtils::setNodeRotation(arm, -3.0f, false, false);
    const float change = 2.0f * Math<float>::PI - 6.0f;
    EXPECT_NEAR(heard.angle, change, 1e-5f);
    EXPECT_NEAR(animator->postureTarget(), before + change, 1e-5f);
}

TEST_F(NodeEditTest, PropertyEditsAreUndoableStepsUnlessRefused)
{
    // The history is compared as a whole, so an empty list means refused or not recorded. A null
    // check stands for an edit that must leave the path's points as they were.
    struct Case {
        const char* name;
        const char* live;
        const char* saved; // null: setProperty
        const char* text;
        std::vector<std::string> commands;
        std::function<void(Node*)> check;
    };
    // Edits through the Def close their step with a Snap, the live-only edit does not. Rotation is
    // typed in degrees, so 90 becomes half of PI. The callback runs without a step: recentring a
    // square from 0 to 2 about its middle (1, 1) puts its first point at (-1, -1).
    const Case cases[] = {
        {"rotation in degrees", "Node.rotation", "Node::Def.rotation", "90", {"rotateTo", "Snap"},
         [](Node* n) { EXPECT_NEAR(n->rotation(), Math<float>::HALF_PI, 1e-6f); }},
        {"empty rotation", "Node.rotation", "Node::Def.rotation", "", {"rotateTo", "Snap"},
         [](Node* n) { EXPECT_EQ(n->rotation(), 0.0f); }},
        {"read-only", "Node.worldPosition", "Node::Def.pivot", "4 4", {}, nullptr},
        {"bad name", "Node.name", "Node::Def.name", "a b", {},
         [](Node* n) { EXPECT_STREQ(n->name().c_str(), "post"); }},
        {"bad path", "ConditionalEvent.path", "ConditionalEvent::Def.path", "no path!", {}, nullptr},
        {"another property", "Node.pivot", "Node::Def.pivot", "2 3", {"Set Property", "Snap"},
         [](Node* n) {
             EXPECT_EQ(n->pivot(), V2f(2.0f, 3.0f));
             EXPECT_EQ(n->savedDef()->pivot, V2f(2.0f, 3.0f));
             EXPECT_TRUE(overridden(n, CachedDefs::nodeDefPivot));
         }},
        {"callback", "Path.recenter", "Path::Def.points", "", {},
         [](Node* n) { EXPECT_LT(glm::length(n->getComponent<Path>()->points.front() - V2f(-1.0f, -1.0f)), 1e-5f); }},
        {"live only", "Node.position", nullptr, "5 6", {"Set Property"},
         [](Node* n) {
             EXPECT_EQ(n->position(), V2f(5.0f, 6.0f));
             EXPECT_EQ(n->savedDef()->position, V2f(1.0f, 1.0f));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rotation of 1 makes the empty rotation text, read as 0, a visible change.
        Node* post = load(R"(<node name="post" ref="Crate" rotation="1">
            <Path points="0 0, 2 0, 2 2, 0 2"/><ConditionalEventBool path="post:Path/closed"/></node>)");
        ASSERT_NE(post, nullptr);
        PropertyBase* live = property(c.live);
        ASSERT_NE(live, nullptr);
        // object and def are untyped, so the pair must belong to the class of the property; the
        // choice below switches both together for a component's property.
        void* object = post;
        void* def = post->savedDef();
        if (std::strcmp(live->className().c_str(), "Node") != 0) {
            Component* component = std::strncmp(c.live, "Path", 4) == 0
                                        ? static_cast<Component*>(post->getComponent<Path>())
                                        : post->getComponent<ConditionalEvent>();
            object = component;
            def = component->def();
        }
        const V2f points0 = post->getComponent<Path>()->points.front();
        if (c.saved)
            NodeUtils::setPropertyDef(live, object, property(c.saved), def, c.text);
        else
            NodeUtils::setProperty(live, object, c.text);
        EXPECT_EQ(commands(), c.commands);
        if (c.check)
            c.check(post);
        else
            EXPECT_EQ(post->getComponent<Path>()->points.front(), points0);
        the<UndoManager>()->clear();
        NodeManager::destroy(post, false);
    }
}

// Texts a value cannot take, through setPropertyDef as the Inspector's rows
// call it, for each kind of row: letters, nan, inf and a huge number (and
// what else the kind cannot hold) change nothing live or saved, leave nothing
// on the undo history and are told as a warning that names the text.
TEST_F(NodeEditTest, TextsAValueCannotTakeChangeNothingLeaveNoStepAndAreTold)
{
    // Position, rotation and colour are set apart from 0, so that a text read as 0 by mistake
    // would show.
    Node* slab = load(R"(<node name="slab" position="1 2" rotation="0.5">
        <Path points="-2 -1, 2 -1, 2 1, -2 1"/><Box2dBody bodyType="static"/><Box2dFixture density="1"/>
        <LampRenderer blendColor="0.5 0.25 0.75 1"/></node>)");
    ASSERT_NE(slab, nullptr);
    Component* path = slab->getComponent<Path>();
    Component* fixture = slab->getComponent<Box2dFixture>();
    Component* lamp = slab->getComponent<LampRenderer>();
    ASSERT_TRUE(path && fixture && lamp && lamp->def());
    struct Row {
        const char* kind;
        const char* live;
        const char* saved;
        Component* component; // null: the node's own property
        std::vector<const char*> texts;
    };
    // Which texts are bad depends on the kind. The rotation row has no empty text, because that is
    // taken as 0; the scale row refuses zeros and tiny factors because the slab holds a body with
    // a shape; 1e12 is the one text here whose notice comes from the property's own setter.
    const Row rows[] = {
        {"a vector", "Node.position", "Node::Def.position", nullptr,
         {"abc xyz", "nan 0", "inf 0", "1e30 -11.9", "", "3", "1 2 3", "1,2"}},
        {"a number", "Node.rotation", "Node::Def.rotation", nullptr, {"abc", "nan", "inf", "1e30", "4 5"}},
        {"a number its setter bounds", "Box2dFixture.density", "Box2dFixture::Def.density", fixture,
         {"abc", "nan", "-inf", "1e12", ""}},
        {"a scale on a body", "Node.scale", "Node::Def.scale", nullptr,
         {"", "0 0", "1 0", "-0 2", "nan 1", "1e30 1", "1e-6 1e-6", "1 1e-6", "-1e-6 1"}},
        {"a colour", "RenderBase2D.blendColor", "RenderBase2D::Def.blendColor", lamp,
         {"red", "nan 0 0 1", "inf 0 0 1", "1e30 0 0 1", "2 0 0 1", "1 0 0"}},
        {"a name", "Node.name", "Node::Def.name", nullptr, {"a b", "a/b", "slab!", ""}},
        {"a component's name", "Component.name", "Component::Def.name", fixture, {"two words"}},
        {"a path's points", "Path.points", "Path::Def.points", path,
         {"0 0, x y, 2 2", "nan 0, 1 0, 1 1", "inf 0, 1 0, 1 1", "1e30 0, 1 0, 1 1", "0 0, , 1 1", "0 0 0, 1 1", ""}},
    };
    editor(true, true);
    for (const Row& row : rows) {
        PropertyBase* live = property(row.live);
        PropertyBase* saved = property(row.saved);
        ASSERT_TRUE(live && saved) << row.live;
        void* object = row.component ? static_cast<void*>(row.component) : slab;
        void* def = row.component ? static_cast<void*>(row.component->def()) : slab->savedDef();
        const std::string liveBefore = live->toString(object);
        const std::string savedBefore = saved->toString(def);
        for (const char* text : row.texts) {
            SCOPED_TRACE(std::string(row.kind) + ": \"" + text + "\"");
            const size_t mark = notices.mark();
            NodeUtils::setPropertyDef(live, object, saved, def, text);
            EXPECT_EQ(live->toString(object), liveBefore);
            EXPECT_EQ(saved->toString(def), savedBefore);
            EXPECT_TRUE(commands().empty());
            // Copied out before the values are written back below, as those writes may tell
            // notices of their own.
            const std::vector<NoticeRecorder::Notice> told = notices.since(mark);
            the<UndoManager>()->clear();
            // Puts the old values back whatever happened, so that one failing text does not spoil
            // the rows after it.
            live->setString(object, liveBefore.c_str());
            saved->setString(def, savedBefore.c_str());
            EXPECT_EQ(told.size(), 1u);
            if (told.empty())
                continue;
            EXPECT_EQ(told[0].level, WarnLevel::Warning);
            EXPECT_EQ(told[0].node(), slab);
            // The density's own setter bounds it and says so in its words.
            const std::string quoted = std::string(text) == "1e12" ? "density 1e+12 refused"
                                                                    : "\"" + std::string(text) + "\" refused: ";
            // For the text nan 0 this looks for the words "nan 0" refused: with the quotes, so the
            // notice repeats what was typed.
            EXPECT_NE(told[0].text.find(quoted), std::string::npos) << told[0].text;
            // Where the value is, from the node down (the setter's own
            // notice names its component).
            if (std::string(text) != "1e12")
                EXPECT_EQ(told[0].text.rfind("slab", 0), 0u) << told[0].text;
            // The reach is told in the unit the text is typed in.
            if (told[0].text.find("physics' reach") != std::string::npos)
                EXPECT_NE(told[0].text.find(std::strcmp(row.live, "Node.rotation") == 0 ? " degrees" : " units"),
                          std::string::npos)
                    << told[0].text;
        }
    }
}

// What a setter makes of a text decides the edit: a value it bounds is saved
// as it was applied, one it keeps as it was is refused without a step, and a
// notice it gives on the way refuses nothing.
TEST_F(NodeEditTest, TheValueASetterAppliesIsSavedAndOnlyOneItKeepsIsRefused)
{
    Node* node = load(R"(<node name="dial"><EditDial/></node>)");
    ASSERT_NE(node, nullptr);
    auto* dial = node->getComponent<EditDial>();
    ASSERT_NE(dial, nullptr);
    auto* saved = static_cast<EditDial::Def*>(dial->def());
    ASSERT_NE(saved, nullptr);
    // Returns what setPropertyDef answers: an empty string when the edit was taken, otherwise the
    // reason for the refusal.
    auto edit = [&](const char* name, const char* text) {
        return NodeUtils::setPropertyDef(dial->getProperty(name), dial,
                                         property((std::string("EditDial::Def.") + name).c_str()), saved, text);
    };
    // 25 is bounded to 10 by the setter, which also warns; the edit is taken nevertheless and
    // leaves its step.
    EXPECT_EQ(edit("turns", "25"), "");
    EXPECT_EQ(dial->turns(), 10.0f);
    EXPECT_EQ(saved->turns, 10.0f) << "the value applied, not the text";
    EXPECT_EQ(commands(), (std::vector<std::string>{"Set Property", "Snap"}));
    the<UndoManager>()->clear();

    // Bounded onto the value in force: nothing changed, no step.
    EXPECT_EQ(edit("turns", "30"), "the value stays as it was");
    EXPECT_TRUE(commands().empty());

    // The game moved the mark; typing that value saves it, whatever the
    // setter tells on the way.
    dial->setMark(4.0f);
    // The saved mark is still 0 here, so the edit has something to save although the live value is
    // 4 already.
    EXPECT_EQ(edit("mark", "4"), "");
    EXPECT_EQ(saved->mark, 4.0f);
    EXPECT_EQ(commands(), (std::vector<std::string>{"Set Property", "Snap"}));
    the<UndoManager>()->clear();

    // An undo puts back the very value replaced, not the digits it shows.
    dial->setMark(0.1234567f);
    // Live and saved start from the same value, whose seven decimals a shorter printed text would
    // lose.
    saved->mark = 0.1234567f;
    EXPECT_EQ(edit("mark", "5"), "");
    // One undo goes past the Snap and takes back the edit below it.
    the<UndoManager>()->undo();
    EXPECT_EQ(dial->mark(), 0.1234567f);
    EXPECT_EQ(saved->mark, 0.1234567f);
    NodeManager::destroy(node, false);
}

// A scale is refused where the physics would drop the shape of a body the
// node holds (its own or a descendant's, through the scales in between):
// the refusal's bound is the one at which the fixture really loses its shape.
TEST_F(NodeEditTest, AScaleIsRefusedWhereThePhysicsWouldDropTheBodysShape)
{
    // The shapes measure 4 by 2, 4 by 2 inside a scale of 2 by 1, and 3 by 0.7 away from the
    // origin; the expected bounds further down divide by these sizes.
    const char* slabXml = R"(<node name="slab"><Path points="-2 -1, 2 -1, 2 1, -2 1"/>
        <Box2dBody bodyType="static"/><Box2dFixture/></node>)";
    const char* frameXml = R"(<node name="frame"><node name="inner" scale="2 1">
        <Path points="-2 -1, 2 -1, 2 1, -2 1"/><Box2dBody bodyType="static"/><Box2dFixture/></node></node>)";
    const char* offCentreXml = R"(<node name="ledge"><Path points="0.3 0.1, 3.3 0.1, 3.3 0.8, 0.3 0.8"/>
        <Box2dBody bodyType="static"/><Box2dFixture/></node>)";
    // The smallest extent a shape may have, turned from physics units into the units of the
    // points.
    const float span = Box2dFixture::MinShapeSpan * Box2dManager::INV_PHYSICS_SCALE;
    struct Case {
        const char* what;
        const char* xml;
        const char* holder;
        V2f least;
    };
    // The least scale is that extent over the shape's size along the axis. The frame's x counts
    // the inner scale: 4 * 2 = 8. The ledge lies off centre, yet its width of 3.3 - 0.3 = 3
    // counts, not its distance from the origin.
    const Case cases[] = {{"its own body", slabXml, nullptr, V2f(span / 4.0f, span / 2.0f)},
                          {"a child's body", frameXml, "inner", V2f(span / 8.0f, span / 2.0f)},
                          {"an off-centre body", offCentreXml, nullptr, V2f(span / 3.0f, span / 0.7f)}};
    editor(true, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node* node = load(c.xml);
        ASSERT_NE(node, nullptr);
        Node* holder = c.holder ? child(node, c.holder) : node;
        auto* fixture = holder->getComponent<Box2dFixture>();
        ASSERT_TRUE(fixture && !fixture->fixtures().empty());
        const V2f least = Box2dFixture::leastNodeScale(node);
        EXPECT_NEAR(least.x / c.least.x, 1.0f, 1e-5f);
        EXPECT_NEAR(least.y / c.least.y, 1.0f, 1e-5f);
        // Where a drag stops and what a save writes: the bound itself.
        node->setScale(least);
        fixture->resetFixtures();
        EXPECT_FALSE(fixture->fixtures().empty()) << "a shape at the bound";
        node->setScale(V2f(1.0f, 1.0f));
        fixture->resetFixtures();
        for (int axis = 0; axis < 2; ++axis) {
            // Just under and just over the bound. The other axis stays at 1, so one axis alone
            // decides the outcome.
            for (float factor : {0.9f, 1.1f}) {
                SCOPED_TRACE("axis " + std::to_string(axis) + " at " + std::to_string(factor) + " of the bound");
                V2f scale(1.0f, 1.0f);
                scale[axis] = least[axis] * factor;
                char text[64];
                // Nine significant digits carry a float through text unchanged, so the edit is
                // tested at exactly this scale.
                std::snprintf(text, sizeof text, "%.9g %.9g", double(scale.x), double(scale.y));
                const size_t mark = notices.mark();
                const std::string why = NodeUtils::setPropertyDef(property("Node.scale"), node,
                                                                  property("Node::Def.scale"), node->savedDef(), text);
                const bool taken = factor > 1.0f;
                EXPECT_EQ(why.empty(), taken) << why;
                // A taken edit is silent, a refused one is told once, and history, live scale and
                // saved scale below must agree with that.
                EXPECT_EQ(notices.since(mark).size(), taken ? 0u : 1u);
                EXPECT_EQ(commands().empty(), !taken);
                EXPECT_EQ(node->scale() == V2f(1.0f, 1.0f), !taken);
                EXPECT_EQ(node->savedDef()->scale == V2f(1.0f, 1.0f), !taken);
                // The fixture at that scale, set past the refusal: it keeps a
                // shape just where the edit is taken.
                node->setScale(scale);
                fixture->resetFixtures();
                EXPECT_EQ(fixture->fixtures().empty(), !taken);
                // Back to a scale of 1 with a rebuilt fixture and an empty history, so the next
                // factor starts from the same state.
                the<UndoManager>()->clear();
                node->setScale(V2f(1.0f, 1.0f));
                node->savedDef()->scale = V2f(1.0f, 1.0f);
                fixture->resetFixtures();
            }
        }
        NodeManager::destroy(node, false);
    }
}

// What the refusals leave alone: texts every kind takes, the rotation's
// empty text as 0, words that are plain names, a number field's whole
// numbers written with a point, and a zero scale on a node without a body.
TEST_F(NodeEditTest, SoundTextsOfEveryKindAreTaken)
{
    // There is no body here, which is what lets the scale 0 1 through.
    Node* slab = load(R"(<node name="slab"><Path points="-2 -1, 2 -1, 2 1, -2 1"/><LampRenderer/></node>)");
    ASSERT_NE(slab, nullptr);
    Component* path = slab->getComponent<Path>();
    Component* lamp = slab->getComponent<LampRenderer>();
    struct Case {
        const char* live;
        const char* saved;
        Component* component;
        const char* text;
        const char* shown;
    };
    // The cases run in order on one slab and are not put back. Blanks around numbers and one
    // trailing comma are accepted, a rotation is typed and shown in degrees, and nan and inf are
    // sound as names though refused as numbers.
    const Case cases[] = {
        {"Node.position", "Node::Def.position", nullptr, " -0.5   2 ", "-0.5 2.0"},
        {"Node.position", "Node::Def.position", nullptr, "1e5 -1e5", "100000.0 -100000.0"},
        {"Node.rotation", "Node::Def.rotation", nullptr, "", "0.0"},
        {"Node.rotation", "Node::Def.rotation", nullptr, "90.000", "90.0"},
        {"Node.scale", "Node::Def.scale", nullptr, "0 1", "0.0 1.0"},
        {"Node.name", "Node::Def.name", nullptr, "nan", "nan"},
        {"Node.name", "Node::Def.name", nullptr, "inf", "inf"},
        {"RenderBase2D.blendColor", "RenderBase2D::Def.blendColor", lamp, "0 1 0.5 1", "0.0 1.0 0.5 1.0"},
        {"Path.points", "Path::Def.points", path, "0 0, 3 0, 3 3,", "0.0 0.0, 3.0 0.0, 3.0 3.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.live) + ": \"" + c.text + "\"");
        void* object = c.component ? static_cast<void*>(c.component) : slab;
        void* def = c.component ? static_cast<void*>(c.component->def()) : slab->savedDef();
        const size_t mark = notices.mark();
        NodeUtils::setPropertyDef(property(c.live), object, property(c.saved), def, c.text);
        EXPECT_EQ(property(c.live)->toString(object), c.shown);
        // A taken text leaves a step, even the empty rotation on a node that was not turned.
        EXPECT_FALSE(commands().empty());
        EXPECT_TRUE(notices.since(mark).empty());
        the<UndoManager>()->clear();
    }
}

// Edits of one drag: each closes its step, the next reopens it, and one undo
// takes the whole drag back. Reopening below a command, or an empty
// history, changes nothing.
TEST_F(NodeEditTest, AReopenedStepIsUndoneWithTheEditsAddedToIt)
{
    Node* post = load(R"(<node name="post" pivot="0 0"/>)");
    ASSERT_NE(post, nullptr);
    UndoManager* undo = the<UndoManager>();
    undo->reopen();
    EXPECT_TRUE(commands().empty());
    // Reopening takes the closing Snap off the top, so the next edit joins the step before it.
    // Three rounds leave three edits and a single Snap.
    for (const char* text : {"1 0", "2 0", "3 0"}) {
        undo->reopen();
        NodeUtils::setPropertyDef(property("Node.pivot"), post, property("Node::Def.pivot"), post->savedDef(), text);
    }
    EXPECT_EQ(commands(), (std::vector<std::string>{"Set Property", "Set Property", "Set Property", "Snap"}));
    // A live-only edit adds a fifth command without a Snap. As the top is then no marker, the
    // reopen after it finds nothing to take off.
    NodeUtils::setProperty(property("Node.pivot"), post, "4 0");
    undo->reopen();
    EXPECT_EQ(commands().size(), 5u) << "a command on top stays";
    // The first undo takes back the live-only edit, from 4 to 3. The second goes through the three
    // joined edits at once, from 3 to 0.
    undo->undo();
    EXPECT_EQ(post->pivot(), V2f(3.0f, 0.0f));
    undo->undo();
    EXPECT_EQ(post->pivot(), V2f(0.0f, 0.0f));
    EXPECT_EQ(post->savedDef()->pivot, V2f(0.0f, 0.0f));
    EXPECT_TRUE(commands().empty());
}

TEST_F(NodeEditTest, DepthSortAndRendererSettingsReachTheSubtree)
{
    Node* a = load(R"(<node name="a"/>)");
    Node* b = load(R"(<node name="b"/>)");
    Node* c = load(R"(<node name="c"/>)");
    Node* none = load(R"(<node name="none"/>)");
    lamp(a, 2.0f);
    lamp(b, 1.0f);
    lamp(c, 2.0f);
    std::vector<Node*> nodes{a, none, b, c};
    // Sorts the caller's list in place by rising depth and returns the lowest depth, here b's 1.
    EXPECT_EQ(NodeUtils::sortByLayerZ(nodes), 1.0f);
    EXPECT_EQ(nodes, (std::vector<Node*>{b, c, a, none})) << "equal depths reversed, no renderers last";
    std::vector<Node*> empty;
    EXPECT_EQ(NodeUtils::sortByLayerZ(empty), 0.0f);

    Node* shelf = load(R"(<node name="shelf"><node name="x"/><node name="y"/><node name="crate"><Box2dBody/></node></node>)");
    Node* x = child(shelf, "x");
    Node* y = child(shelf, "y");
    Node* crate = child(shelf, "crate");
    LampRenderer* own = lamp(shelf, 9.0f);
    LampRenderer* lx = lamp(x, 5.0f);
    LampRenderer* ly = lamp(y, 3.0f);
    LampRenderer* lc = lamp(crate, 7.0f);
    std::vector<Node*> one{shelf};
    // With a single node in the list its children are sorted instead: y at 3, x at 5, crate at 7.
    // The result is the lowest depth, 3.
    EXPECT_EQ(NodeUtils::sortByLayerZ(one), 3.0f);
    EXPECT_EQ(shelf->children(), (std::vector<Node*>{y, x, crate})) << "the children in place";

    std::vector<RenderBase2D*> bodyRenderers;
    NodeUtils::getBodyRenderers(shelf, bodyRenderers);
    EXPECT_EQ(bodyRenderers, (std::vector<RenderBase2D*>{own, ly, lx})) << "not the crate's, which has its own body";

    // The depth asked for is 20, and the four lamps end at 15, the crate's too, although the crate
    // has its own body.
    NodeUtils::setNodeLayerZ(shelf, 20.0f);
    NodeUtils::setNodeColor(shelf, V4f(1.0f, 0.0f, 0.0f, 1.0f));
    // Changes the alpha of x and keeps the red it has just been given, so lx ends at (1, 0, 0,
    // 0.25).
    NodeUtils::setNodeAlpha(x, 0.25f);
    for (LampRenderer* l : {own, lx, ly, lc}) {
        EXPECT_EQ(l->layerZ(), 15.0f);
        EXPECT_EQ(l->savedBlendColor(), Color4f(1.0f, 1.0f, 1.0f, 1.0f));
    }
    EXPECT_EQ(own->blendColor(), Color4f(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(lx->blendColor(), Color4f(1.0f, 0.0f, 0.0f, 0.25f));
}

TEST_F(NodeEditTest, LayersResetsAndPivotsKeepTheTemplateOverridesRight)
{
    Node* tower = load(R"(<node name="tower" ref="Tower" layer="main"/>)");
    Node* floor = child(tower, "floor");
    Node* roof = child(tower, "roof");
    ASSERT_NE(roof, nullptr);
    // Set on the innermost node, the layer moves to the root of the tower. Floor and roof are put
    // to None and take Back from above, and their None is saved and marked as an override as well.
    NodeUtils::setNodeLayer(roof, Layer::Back);
    EXPECT_EQ(tower->layer(), Layer::Back);
    EXPECT_EQ(tower->savedDef()->layer, Layer::Back);
    for (Node* n : {floor, roof}) {
        EXPECT_EQ(n->layer(), Layer::None);
        EXPECT_EQ(n->savedDef()->layer, Layer::None);
        EXPECT_EQ(n->effectiveLayer(), Layer::Back);
        EXPECT_TRUE(overridden(n, CachedDefs::nodeDefLayer));
    }

    Node* tilted = load(R"(<node name="tilted" ref="Tilted"/>)");
    ASSERT_FLOAT_EQ(tilted->rotation(), 0.3f);
    // The reset marks what it changed: the rotation goes from 0.3 to 0 and is marked, the scale
    // was not changed and is not.
    NodeUtils::resetNode(tilted);
    EXPECT_EQ(tilted->rotation(), 0.0f);
    EXPECT_EQ(tilted->savedDef()->rotation, 0.0f);
    EXPECT_TRUE(overridden(tilted, CachedDefs::nodeDefRotation));
    EXPECT_FALSE(overridden(tilted, CachedDefs::nodeDefScale));

    // The arm has a joint, so neither pivot call moves its pivot. The hand's square runs from 2 to
    // 4, which puts its centre at (3, 3).
    Node* arm = load(R"(<node name="arm"><Box2dBody/><Box2dRevoluteJoint/><Path points="0 0, 8 0, 8 8, 0 8"/>
        <node name="hand"><Path points="2 2, 4 2, 4 4, 2 4"/></node></node>)");
    NodeUtils::centerPivotToBoundingBox(arm);
    EXPECT_EQ(arm->pivot(), V2f(0.0f, 0.0f)) << "a joint keeps its pivot";
    EXPECT_EQ(child(arm, "hand")->pivot(), V2f(3.0f, 3.0f));
    NodeUtils::setTreePivot(arm, V2f(1.0f, 2.0f), true);
    EXPECT_EQ(arm->pivot(), V2f(0.0f, 0.0f));
    EXPECT_EQ(child(arm, "hand")->savedDef()->pivot, V2f(1.0f, 2.0f));
}

TEST_F(NodeEditTest, TagMasksAndUnitedBoxes)
{
    Enum::getOrCreate("Tags", 77)->add("wooden", 4).add("burning", 16);
    EXPECT_EQ(NodeUtils::getTagBitmask(FixedSymbolize("burning")), 16u);
    // The mask joins the values of the tags: 4 | 16 = 20. The unknown tag wet adds nothing.
    EXPECT_EQ(NodeUtils::getTagBitmask({FixedSymbolize("wooden"), FixedSymbolize("burning"), FixedSymbolize("wet")}),
              20u);

    EXPECT_EQ(NodeUtils::unitedBox({}).min, V2f(0.0f, 0.0f));
    EXPECT_EQ(NodeUtils::unitedBox({}).max, V2f(0.0f, 0.0f));
    Node* left = load(R"(<node name="left" position="-4 0"><Path points="-1 -1, 1 -1, 1 1, -1 1"/></node>)");
    Node* right = load(R"(<node name="right" position="4 2"><Path points="-1 -1, 1 -1, 1 1, -1 1"/></node>)");
    // The left path spans x from -5 to -3 and y from -1 to 1, the right one 3 to 5 and 1 to 3; the
    // union is (-5, -1) to (5, 3).
    const AxisAlignedBox2<float> box = NodeUtils::unitedBox({left, right});
    EXPECT_EQ(box.min, V2f(-5.0f, -1.0f));
    EXPECT_EQ(box.max, V2f(5.0f, 3.0f));
}

TEST_F(NodeEditTest, InstancesAreNamedPlacedAndRefusedUnderANonPhysicalParent)
{
    // Without a parent the instance becomes the last root node. Its number starts at 001, and the
    // next of the same template gets 002. As this name differs from the template's, it is saved
    // and marked as an override.
    Node* rock = NodeUtils::instantiateFromTemplate("Rock", nullptr);
    ASSERT_NE(rock, nullptr);
    EXPECT_STREQ(rock->fullName().c_str(), "Rock_001");
    EXPECT_EQ(rock->scope(), FixedSymbolize("level"));
    EXPECT_EQ(rock->parent(), nullptr);
    EXPECT_EQ(NodeManager::orderedRootNodes().back(), rock);
    EXPECT_EQ(rock->savedDef()->name, rock->name());
    EXPECT_TRUE(overridden(rock, CachedDefs::nodeDefProperty("name")));
    Node* again = NodeUtils::instantiateFromTemplate("Rock", nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_STREQ(again->fullName().c_str(), "Rock_002");
    // An unknown template gives null and no notice, as the count of one notice at the end shows.
    EXPECT_EQ(NodeUtils::instantiateFromTemplate("Nothing", nullptr), nullptr);

    Node* house = load(R"(<node name="house" layer="back"/>)");
    Node* inside = NodeUtils::instantiateFromTemplate("Rock", house);
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(inside->parent(), house);
    EXPECT_EQ(inside->effectiveLayer(), Layer::Back) << "it takes the parent's layer";

    // Counted before the refusal: no half-made instance may stay behind, neither in the manager
    // nor among the children of house.
    const u32 count = NodeManager::numNodes();
    EXPECT_EQ(NodeUtils::instantiateFromTemplate("Boulder", house), nullptr);
    EXPECT_EQ(NodeManager::numNodes(), count) << "the refused instance is gone";
    EXPECT_EQ(house->children().size(), 1u);
    ASSERT_EQ(notices.notices().size(), 1u);
    EXPECT_EQ(notices.notices()[0].level, WarnLevel::Error);
    EXPECT_EQ(notices.notices()[0].text, "cannot add physical node to non physical parent house!");
}

TEST_F(NodeEditTest, SelectChildActivatesTheNamedChildAndWarnsOfAMissingOne)
{
    Node* lamps = load(R"(<node name="lamps"><node name="red"/><node name="green"/></node>)");
    Node* red = child(lamps, "red");
    Node* green = child(lamps, "green");
    EXPECT_EQ(NodeUtils::selectChild(lamps, "green"), green);
    EXPECT_FALSE(red->active());
    EXPECT_TRUE(green->active());
    EXPECT_TRUE(notices.notices().empty());

    // A missing name still switches off the other children, so green, selected before, goes dark
    // as well. The warning names the parent and the name asked for.
    EXPECT_EQ(NodeUtils::selectChild(lamps, "blue"), nullptr);
    EXPECT_FALSE(red->active());
    EXPECT_FALSE(green->active());
    ASSERT_EQ(notices.notices().size(), 1u);
    const NoticeRecorder::Notice& notice = notices.notices()[0];
    EXPECT_EQ(notice.level, WarnLevel::Warning);
    EXPECT_NE(notice.text.find("lamps"), std::string::npos);
    EXPECT_NE(notice.text.find("blue"), std::string::npos);
}

namespace {

// Three columns of two rows, compared with a tolerance, because baking recomputes the numbers in
// floating point.
void expectNearMatrix(const M23f& a, const M23f& b)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 2; ++r)
            EXPECT_NEAR(a[c][r], b[c][r], 1e-4f) << c << "," << r;
}

// The path's points in world space at the moment of the call. Baking rewrites the points
// themselves, so a fair comparison needs this list taken before it.
std::vector<V2f> worldPoints(Node* node)
{
    std::vector<V2f> out;
    for (V2f p : node->getComponent<Path>()->points)
        out.push_back(node->localToGlobal(p));
    return out;
}

} // namespace

// A non-uniform scale is baked into the path's points and the leaf's own
// transform; both keep their world placement and the pause is as it was.
TEST_F(NodeEditTest, MakeReversibleBakesAnIrreversibleNodeKeepingItsChildrenInPlace)
{
    // Run with the clock going and paused, as the call must leave the pause the way it found it.
    for (bool paused : {false, true}) {
        SCOPED_TRACE(paused);
        the<GameClock>()->setPaused(paused);
        // A scale of 2 by 1 over a leaf turned by 0.2 amounts to a shear, which the leaf has to
        // take into its own transform to stay in place.
        Node* sign = load(R"(<node name="sign" position="1 2" rotation="0.5" scale="2 1">
            <node name="leaf" position="1 1" rotation="0.2"/>
            <node name="plate" position="-1 0"><Path points="0 0, 1 0, 1 1"/></node></node>)");
        Node* leaf = child(sign, "leaf");
        Node* plate = child(sign, "plate");
        const M23f leafBefore = leaf->transformation();
        const std::vector<V2f> plateBefore = worldPoints(plate);

        NodeUtils::makeReversible(sign);
        EXPECT_EQ(sign->scale(), V2f(1.0f, 1.0f));
        EXPECT_EQ(sign->shear(), V2f(0.0f, 0.0f));
        EXPECT_EQ(sign->rotation(), 0.0f);
        expectNearMatrix(leaf->transformation(), leafBefore);
        const std::vector<V2f> plateAfter = worldPoints(plate);
        ASSERT_EQ(plateAfter.size(), plateBefore.size());
        for (size_t i = 0; i < plateAfter.size(); ++i) {
            EXPECT_NEAR(plateAfter[i].x, plateBefore[i].x, 1e-4f);
            EXPECT_NEAR(plateAfter[i].y, plateBefore[i].y, 1e-4f);
        }
        // The plate has a path, so its transform goes into the points and leaves rotation and
        // scale neutral.
        EXPECT_EQ(plate->rotation(), 0.0f);
        EXPECT_EQ(plate->scale(), V2f(1.0f, 1.0f));
        EXPECT_EQ(the<GameClock>()->paused(), paused);
        NodeManager::destroy(sign, false);
    }

    // The uniform frame is kept, but the call goes on below it and bakes the panel, whose scale of
    // 1 by 3 is not uniform. The bit under it stays in place.
    Node* frame = load(R"(<node name="frame" scale="2 2"><node name="panel" scale="1 3">
        <node name="bit" position="1 0"/></node></node>)");
    Node* panel = child(frame, "panel");
    const M23f bitBefore = child(frame, "bit")->transformation();
    NodeUtils::makeReversible(frame);
    EXPECT_EQ(frame->scale(), V2f(2.0f, 2.0f)) << "a uniform node is left as it is";
    EXPECT_EQ(panel->scale(), V2f(1.0f, 1.0f));
    expectNearMatrix(child(frame, "bit")->transformation(), bitBefore);
}

} // namespace KRN::Test
