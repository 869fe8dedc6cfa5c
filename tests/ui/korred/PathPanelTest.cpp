// The path mode's panel: its row in the detail bar, the shapes it gives the
// first selected node's path, the weld button and box, and the node buttons.
#include "PathEditorFixture.h"

#include "actions/EditActions.h"
#include "actions/UndoManager.h"
#include "core/EventManager.h"
#include "core/NodeUtils.h"
#include "ui/korred/modes/path/PathEditorController.h"
#include "widgets/Controls/Button.h"
#include "widgets/Controls/Canvas.h"
#include "widgets/Controls/NumericTextBox.h"
#include "widgets/InputHandler.h"

namespace KRN::Test {
namespace {

using Widgets::Controllers::PathEditorController;

class PathPanelTest : public PathEditorTest {
protected:
    void SetUp() override
    {
        PathEditorTest::SetUp();
        panel = widgets->pathPanel();
        ASSERT_TRUE(panel);
    }

    // The first button of the row with that id.
    void pressButton(int id)
    {
        for (Widgets::Controls::Button* b : panel->buttons())
            if (b->UserId == id) {
                b->OnPress();
                return;
            }
        ADD_FAILURE() << "no button " << id;
    }
    // A node at the origin whose path spans 10 x 4, selected.
    Path* plate(const char* name = "plate")
    {
        return pathNode({V2f(-5.0f, -2.0f), V2f(5.0f, -2.0f), V2f(5.0f, 2.0f), V2f(-5.0f, 2.0f)}, true, name);
    }
    static std::vector<std::string> commandNames()
    {
        std::vector<std::string> names;
        for (const Actions::Command* c : the<UndoManager>()->commands())
            names.emplace_back(c->name().c_str());
        return names;
    }

    PathEditorController* panel = nullptr;
};

// Payloads of one node's "pathChanged".
struct PathPanelEar {
    void on(void* payload) { payloads.push_back(payload); }
    std::vector<void*> payloads;
};

} // namespace

TEST_F(PathPanelTest, TheRowHoldsItsControlsInOrderAndShowsInThePathModeOnly)
{
    EXPECT_EQ(widgets->modePanel(Mode::Path), panel);
    EXPECT_EQ(panel->panel()->GetParent(), widgets->detailBar());
    std::vector<std::string> row;
    for (Widgets::Controls::Base* c : panel->panel()->GetChildren()) {
        if (c == panel->weldBox())
            row.push_back("box " + std::to_string(c->UserId));
        else if (auto* button = dynamic_cast<Widgets::Controls::Button*>(c))
            row.push_back(button->GetText() + " " + std::to_string(button->UserId));
        else if (auto* label = dynamic_cast<Widgets::Controls::Label*>(c))
            row.push_back(label->GetText());
        EXPECT_EQ(c->GetDock(), Widgets::Pos::Left);
    }
    EXPECT_EQ(row, (std::vector<std::string>{"Path", "Line 0", "Ellipse 1", "Circle 2", "Square 3", "Rect 4",
                                             "Triangle 5", "Weld 6", "Weld distance", "box 0", "Node", "Weld 6",
                                             "Uniform 7", "Center 8", "Bake 9"}));
    EXPECT_FLOAT_EQ(panel->weldBox()->GetMin(), 0.001f);
    EXPECT_FLOAT_EQ(panel->weldBox()->GetMax(), 10.0f);
    EXPECT_EQ(panel->weldBox()->Width(), 200);

    EXPECT_FALSE(panel->panel()->Hidden());
    gui.setEditorMode(Mode::Select);
    EXPECT_TRUE(panel->panel()->Hidden());
    gui.setEditorMode(Mode::Path);
    EXPECT_FALSE(panel->panel()->Hidden());
}

// Each shape fits the node's 10 x 4 box about its origin, is one undo step
// for points and Def alike, and tells the node with the panel as payload.
TEST_F(PathPanelTest, ShapesFitTheNodesBoxAndAreOneUndoStepEach)
{
    const PointList start{V2f(-5.0f, -2.0f), V2f(5.0f, -2.0f), V2f(5.0f, 2.0f), V2f(-5.0f, 2.0f)};
    struct Case {
        int id;
        PointList expected; // empty: checked below
    };
    const std::vector<Case> cases{
        {PathEditorController::Line, {V2f(-5.0f, -2.0f), V2f(5.0f, 2.0f)}},
        {PathEditorController::Ellipse, {}},
        {PathEditorController::Circle, {}},
        {PathEditorController::Square, {V2f(-5.0f, -5.0f), V2f(5.0f, -5.0f), V2f(5.0f, 5.0f), V2f(-5.0f, 5.0f)}},
        {PathEditorController::Rect, start},
        {PathEditorController::Triangle, {V2f(-5.0f, -2.0f), V2f(0.0f, 2.0f), V2f(5.0f, -2.0f)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Rect gives the box's own corners: a start that differs shows the change.
        Path* path = pathNode(c.id == PathEditorController::Rect ? PointList{V2f(-5.0f, -2.0f), V2f(5.0f, 2.0f)}
                                                                 : start,
                              true);
        const PointList before = path->points;
        PathPanelEar ear;
        Event* changed = the<EventManager>()->getEvent(path->owner(), "pathChanged");
        changed->connectMethod<PathPanelEar, &PathPanelEar::on>(&ear);
        the<UndoManager>()->clear();
        pressButton(c.id);
        if (!c.expected.empty()) {
            expectPoints(path->points, c.expected);
        } else {
            ASSERT_EQ(path->points.size(), 32u);
            EXPECT_NEAR(path->points[0].x, 5.0f, 1e-5f);
            EXPECT_NEAR(path->points[0].y, 0.0f, 1e-5f);
            if (c.id == PathEditorController::Circle) {
                for (const V2f& p : path->points)
                    EXPECT_NEAR(glm::length(p), 5.0f, 1e-4f);
            } else {
                EXPECT_NEAR(path->points[8].x, 0.0f, 1e-4f);
                EXPECT_NEAR(path->points[8].y, 2.0f, 1e-4f);
            }
        }
        EXPECT_EQ(defPoints(path), path->points) << "the Def takes the shape";
        EXPECT_NE(std::find(ear.payloads.begin(), ear.payloads.end(), panel), ear.payloads.end());
        changed->disconnect(&ear);

        undo();
        expectPoints(path->points, before);
        expectPoints(defPoints(path), before);
        forget(path);
    }
}

TEST_F(PathPanelTest, AShapeWithoutANodeOrWithoutAPathDoesNothing)
{
    the<UndoManager>()->clear();
    pressButton(PathEditorController::Circle);
    EXPECT_TRUE(the<UndoManager>()->commands().empty());

    Node* box = boxAt("crate", V2f(3.0f, 0.0f));
    ASSERT_TRUE(box);
    gui.objectSelection().addObject(box);
    for (int id = PathEditorController::Line; id <= PathEditorController::Triangle; ++id)
        pressButton(id);
    EXPECT_FALSE(box->getComponent<Path>());
    EXPECT_TRUE(the<UndoManager>()->commands().empty());
}

TEST_F(PathPanelTest, BothWeldButtonsWeldTheVisiblePointsAsOneStep)
{
    ed->weldDistance = 0.001f;
    const PointList start{V2f(0.0f), V2f(0.0005f, 0.0f), V2f(5.0f, 0.0f)};
    for (Widgets::Controls::Button* weld : {panel->buttons()[6], panel->buttons()[7]}) {
        ASSERT_EQ(weld->UserId, PathEditorController::Weld);
        Path* path = pathNode(start);
        the<UndoManager>()->clear();
        weld->OnPress();
        expectPoints(path->points, {V2f(0.00025f, 0.0f), V2f(0.00025f, 0.0f), V2f(5.0f, 0.0f)}, 1e-6f);
        expectPoints(defPoints(path), path->points, 1e-6f);
        undo();
        expectPoints(path->points, start, 1e-7f);
        forget(path);
    }
}

// The box shows the editor's distance; a typed value other than 0 becomes
// it; leaving the box closes the step and shows the stored value again;
// focusing it closes the step before, and Escape in it undoes that step.
TEST_F(PathPanelTest, TheWeldBoxSetsTheDistanceAndEscapeInItUndoesTheLastStep)
{
    Widgets::Controls::NumericSliderBox* box = panel->weldBox();
    EXPECT_FLOAT_EQ(box->GetValue(), ed->weldDistance);
    EXPECT_EQ(box->GetText(), "0.001");

    box->Focus();
    box->SetText("0", true);
    EXPECT_FLOAT_EQ(ed->weldDistance, 0.001f) << "0 is ignored";
    box->Blur();
    EXPECT_EQ(box->GetText(), "0.001") << "the stored value shown again";
    box->Focus();
    box->SetText("2.5", true);
    EXPECT_FLOAT_EQ(ed->weldDistance, 2.5f);
    box->Blur();
    EXPECT_EQ(box->GetText(), "2.500");

    // A nudge leaves its step open; focusing the box closes it.
    Path* path = pathNode({V2f(0.0f), V2f(4.0f, 0.0f)});
    selectPoints({1});
    the<UndoManager>()->clear();
    ASSERT_TRUE(key(Key::RIGHT, false, true));
    EXPECT_EQ(commandNames(), (std::vector<std::string>{"movePathNodeTo"}));
    box->Focus();
    EXPECT_EQ(commandNames(), (std::vector<std::string>{"movePathNodeTo", "Snap"}));
    widgets->canvas()->InputKey(Widgets::Key::Escape, true);
    widgets->canvas()->InputKey(Widgets::Key::Escape, false);
    expectPoints(path->points, {V2f(0.0f), V2f(4.0f, 0.0f)});
    expectPoints(defPoints(path), path->points);
    box->Blur();
}

// Uniform, Center and Bake change the selected nodes but leave no undo step,
// and the steps before them go: replayed, they would move the node again.
// Bake tells each node with the panel as payload.
TEST_F(PathPanelTest, UniformCenterAndBakeRecordNoUndoStepAndEndTheHistory)
{
    Node* node = root(R"(<node name="turned" layer="main" position="2 1" rotation="0.5" scale="2 1">
        <Path points="0 0, 4 0, 4 2, 0 2" closed="true"/></node>)");
    ASSERT_TRUE(node);
    gui.objectSelection().addObject(node);
    ed->refresh();
    the<UndoManager>()->clear();

    NodeUtils::setNodeRotation(node, 0.25f, true, true);
    the<UndoManager>()->mark();
    pressButton(PathEditorController::Uniform);
    EXPECT_EQ(node->rotation(), 0.0f);
    EXPECT_EQ(node->scale(), V2f(1.0f));
    EXPECT_EQ(node->savedDef()->scale, V2f(1.0f));
    EXPECT_TRUE(commandNames().empty());
    the<UndoManager>()->undo();
    EXPECT_EQ(node->rotation(), 0.0f);

    const V2f pivot = node->pivot();
    pressButton(PathEditorController::Center);
    EXPECT_NE(node->pivot(), pivot);
    EXPECT_TRUE(commandNames().empty());

    // From 3, so that a replayed scale command would not land on the baked 1.
    NodeUtils::setNodeScale(node, V2f(3.0f, 1.0f), true, false);
    NodeUtils::setNodeScale(node, V2f(2.0f, 1.0f), true, true);
    the<UndoManager>()->mark();
    PathPanelEar ear;
    Event* changed = the<EventManager>()->getEvent(node, "pathChanged");
    changed->connectMethod<PathPanelEar, &PathPanelEar::on>(&ear);
    pressButton(PathEditorController::Bake);
    changed->disconnect(&ear);
    EXPECT_EQ(node->scale(), V2f(1.0f)) << "the scale went into the points";
    EXPECT_NE(std::find(ear.payloads.begin(), ear.payloads.end(), panel), ear.payloads.end());
    EXPECT_TRUE(commandNames().empty());
    const std::vector<V2f> baked = node->getComponent<Path>()->points;
    the<UndoManager>()->undo();
    EXPECT_EQ(node->scale(), V2f(1.0f));
    expectPoints(node->getComponent<Path>()->points, baked);
}

} // namespace KRN::Test
