/*
 * Builds a detail bar panel of buttons and a weld distance box, and turns their events into edits
 * of the selected nodes' paths. A press travels from the button's UserId through one switch to a
 * shape, a weld or a change of the nodes themselves. Shapes go through the path editor as an undo
 * step, while the node operations clear the undo history instead. The weld distance is held by the
 * path editor, and the box here only shows and sets it.
 */
#include "ui/korred/modes/path/PathEditorController.h"

#include "actions/UndoManager.h"
#include "components/geometry/Path.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeUtils.h"
#include "math/Math.h"
#include "ui/korred/root/GUIManager.h"
#include "ui/korred/modes/ObjectSelection.h"
#include "ui/korred/modes/path/PathEditor.h"
#include "widgets/Controls/Button.h"
#include "widgets/Controls/Label.h"
#include "widgets/Controls/NumericTextBox.h"

#include <algorithm>
#include <cmath>

namespace Widgets::Controllers {

namespace {

struct PathPanelButton {
    const char* text;
    const char* toolTip;
};

// Looked up by button id, so the rows must keep the order of the ids. A row left out at the end
// would still compile and leave null texts there.
constexpr std::array<PathPanelButton, PathEditorController::ButtonCount> PathPanelButtons{{
    {"Line", "Transform the path into a line segment"},
    {"Ellipse", "Create a beautiful ellipse out of path points"},
    {"Circle", "Round and round we go"},
    {"Square", "This is like a rectangle but with an equal side length"},
    {"Rect", "This is like a square but with different side lengths"},
    {"Triangle", "Three points form a geometrical object. Genius!"},
    {"Weld", "Weld path points that are close to each other"},
    {"Uniform", "Reset all node transformations in the selection"},
    {"Center", "Center the node"},
    {"Bake", "Bake all selected nodes' paths"},
}};

constexpr unsigned PathPanelMaxPoints = 64;
// Below this a typed value counts as 0 and is ignored.
constexpr float PathPanelWeldEpsilon = 1.1920929e-7f;

KRN::ObjectSelection& pathPanelSelection() { return ::the<KRN::GUIManager>()->objectSelection(); }

// Each selected node by its handle, resolved when its turn comes: an
// operation on one node may let another go. True when it met a node.
template <typename F>
bool forEachPathPanelNode(F&& f)
{
    bool met = false;
    // A copy of the list, so the loop stays valid even if f changes the selection.
    const std::vector<KRN::PoolHandle> handles = pathPanelSelection().items();
    for (KRN::PoolHandle h : handles)
        if (KRN::Node* node = KRN::Node::get(h)) {
            f(node);
            met = true;
        }
    return met;
}

// Uniform, Center and Bake record no command: the older ones would replay
// over the changed transforms and points, so they go, as after grouping.
void dropPathPanelUndo(bool changed)
{
    // With no node met nothing was changed, and the history is kept.
    if (changed)
        ::the<KRN::UndoManager>()->clear();
}

} // namespace

PathEditorController::PathEditorController(Controls::Base* parent, KRN::PathEditor* editor)
    : DetailbarController(parent), m_editor(editor)
{
    addLabel("Path", Margin(2, 0, 4, 4));
    for (int id = Line; id <= Weld; ++id)
        addButton(id);
    addLabel("Weld distance", Margin(2, 0, 2, 4));

    m_weldBox = new Controls::NumericSliderBox(panel());
    m_weldBox->Dock(Pos::Left);
    m_weldBox->SetWidth(200);
    m_weldBox->SetMin(0.001f);
    m_weldBox->SetMax(10.0f);
    m_weldBox->SetStep(0.1f);
    // The slider handlers check for this 0 before they touch the weld distance.
    m_weldBox->UserId = 0;
    m_weldBox->SetValue(0.0f);
    m_weldBox->SetValue(m_editor ? m_editor->weldDistance : 0.0f);
    // Connected after the starting value is set, so filling the box cannot write back into the
    // editor.
    m_weldBox->onValueChanged.Add(this, &PathEditorController::onSliderChanged);
    m_weldBox->onLostKeyboardFocus.Add(this, &PathEditorController::onSliderBlurred);
    m_weldBox->onEscape.Add(this, &PathEditorController::onSliderReset);
    m_weldBox->onKeyboardFocus.Add(this, &PathEditorController::onSliderFocussed);

    addLabel("Node", Margin(2, 0, 4, 4));
    for (int id = Weld; id <= Bake; ++id)
        addButton(id);
}

PathEditorController::~PathEditorController() = default;

Controls::Label* PathEditorController::addLabel(const char* text, const Margin& margin)
{
    auto* label = new Controls::Label(panel());
    label->Dock(Pos::Left);
    label->SetMargin(margin);
    label->SetText(text, true);
    label->SizeToContents();
    return label;
}

Controls::Button* PathEditorController::addButton(int id)
{
    auto* button = new Controls::Button(panel());
    button->Dock(Pos::Left);
    button->SetText(PathPanelButtons[size_t(id)].text, true);
    button->SetToolTip(PathPanelButtons[size_t(id)].toolTip);
    // onButtonPressed reads the id back from here to choose the operation.
    button->UserId = id;
    button->onPress.Add(this, &PathEditorController::onButtonPressed);
    m_buttons.push_back(button);
    return button;
}

void PathEditorController::onButtonPressed(Controls::Base* control)
{
    if (!control || !m_editor)
        return;
    const int id = control->UserId;
    switch (id) {
    case Line:
    case Ellipse:
    case Circle:
    case Square:
    case Rect:
    case Triangle:
        applyShape(id);
        break;
    case Weld:
        m_editor->weldPath();
        break;
    case Uniform:
        dropPathPanelUndo(forEachPathPanelNode([&](KRN::Node* node) {
            KRN::NodeUtils::resetNode(node, true);
            // Rebuilds the editable points after each node without writing paths into their Defs;
            // Bake passes true because its points must reach them.
            m_editor->updatePathNodes(false);
        }));
        break;
    case Center:
        dropPathPanelUndo(forEachPathPanelNode([&](KRN::Node* node) {
            KRN::NodeUtils::centerPivotToBoundingBox(node);
            m_editor->updatePathNodes(false);
        }));
        break;
    case Bake:
        dropPathPanelUndo(forEachPathPanelNode([&](KRN::Node* node) {
            KRN::NodeUtils::bake(node, false);
            ::the<KRN::EventManager>()->emitNodeEvent(node, "pathChanged", this);
            m_editor->updatePathNodes(true);
        }));
        break;
    default:
        break;
    }
}

// The points are laid around the origin, and only the size of the box counts. With w = 100 and h =
// 40, Rect gives (-50,-20), (50,-20), (50,20), (-50,20). An unknown id gives an empty list.
std::vector<KRN::V2f> PathEditorController::shapePoints(int id, float w, float h, unsigned count)
{
    using KRN::V2f;
    const float hw = w / 2.0f;
    const float hh = h / 2.0f;
    switch (id) {
    case Line:
        return {V2f(-hw, -hh), V2f(hw, hh)};
    case Ellipse:
    case Circle: {
        // A count of 0 gives no points, and the division by n below is then never reached.
        const unsigned n = std::min(count, PathPanelMaxPoints);
        // A circle takes both radii from the width and ignores the height.
        const float ry = id == Circle ? hw : hh;
        std::vector<V2f> points;
        float a = 0.0f;
        // The angle is accumulated step by step, as the panel always did.
        for (unsigned i = 0; i < n; ++i) {
            // With n = 4 the points fall close to (hw,0), (0,ry), (-hw,0) and (0,-ry); the first
            // is not repeated at the end.
            points.emplace_back(hw * std::cos(a), ry * std::sin(a));
            a += 2.0f * KRN::Math<float>::PI / float(n);
        }
        return points;
    }
    case Square:
        return {V2f(-hw, -hw), V2f(hw, -hw), V2f(hw, hw), V2f(-hw, hw)};
    case Rect:
        return {V2f(-hw, -hh), V2f(hw, -hh), V2f(hw, hh), V2f(-hw, hh)};
    case Triangle:
        return {V2f(-hw, -hh), V2f(0.0f, hh), V2f(hw, -hh)};
    default:
        return {};
    }
}

// Works on the first selected object only, and does nothing if that has no path. The editor is not
// tested here, so callers must do it, as onButtonPressed does.
void PathEditorController::applyShape(int id)
{
    KRN::Node* node = pathPanelSelection().firstObject();
    KRN::Path* path = node ? node->getComponent<KRN::Path>() : nullptr;
    if (!path)
        return;
    const KRN::AxisAlignedBox2f& box = node->boundingBox();
    // Both sizes are copied before the points are replaced, so the new shape is fitted to the
    // extent of the old one.
    m_width = box.max.x - box.min.x;
    m_height = box.max.y - box.min.y;
    // One undo step that restores the points and the Def alike.
    m_editor->replacePathPoints(path, shapePoints(id, m_width, m_height, m_pointCount));
    // Taken from the path after the replacement, so both lists match; a def of another type is
    // left alone.
    if (auto* def = dynamic_cast<KRN::Path::Def*>(path->def()))
        def->points = path->points;
    ::the<KRN::EventManager>()->emitNodeEvent(node, "pathChanged", this);
    ::the<KRN::UndoManager>()->mark();
    // replacePathPoints added the path to editedPaths, so this call writes it out as well as
    // rebuilding the editable points.
    m_editor->updatePathNodes(true);
}

void PathEditorController::onSliderChanged(Controls::Base* control)
{
    auto* box = dynamic_cast<Controls::NumericTextBox*>(control);
    if (!box || !m_editor)
        return;
    const float v = box->GetValue();
    if (std::fabs(v) >= PathPanelWeldEpsilon && box->UserId == 0)
        m_editor->weldDistance = v;
}

void PathEditorController::onSliderBlurred(Controls::Base* control)
{
    ::the<KRN::UndoManager>()->mark();
    auto* box = dynamic_cast<Controls::NumericTextBox*>(control);
    if (!box)
        return;
    // Shows the distance really in use: if 0 was typed while it stood at 0.5, the entry was
    // ignored and 0.5 comes back.
    box->SetValue(box->UserId == 0 && m_editor ? m_editor->weldDistance : 0.0f);
    // An unchanged value leaves the text as typed: it is written again.
    box->SyncFromNumber();
}

// Closes the step still open, so that earlier commands do not share one with what follows.
void PathEditorController::onSliderFocussed(Controls::Base*) { ::the<KRN::UndoManager>()->mark(); }

void PathEditorController::onSliderReset(Controls::Base*) { ::the<KRN::UndoManager>()->undo(); }

} // namespace Widgets::Controllers
