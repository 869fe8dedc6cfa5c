#pragma once

// The path mode over a paused level, with helpers for paths and the pointer.
#include "GuiRootFixture.h"

#include "components/geometry/Path.h"
#include "ui/korred/PathEditor.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace KRN::Test {

using PointList = std::vector<V2f>;

// A paused level under camera1, 0.1 world units per pixel about the origin;
// the path mode is current, no grid shown.
class PathEditorTest : public GuiRootTest {
public:
    using GuiRootTest::gui;

    void SetUp() override
    {
        GuiRootTest::SetUp();
        gui.setActive(true);
        the<Korrin>()->setPaused(false);
        gui.setEditorMode(Mode::Path);
        ed = gui.pathEditor();
        ASSERT_TRUE(ed);
        ASSERT_EQ(gui.currentEditor(), ed);
    }

    static std::string listText(const PointList& points)
    {
        std::string text;
        char buffer[64];
        for (const V2f& p : points) {
            std::snprintf(buffer, sizeof(buffer), "%s%.9g %.9g", text.empty() ? "" : ", ", double(p.x), double(p.y));
            text += buffer;
        }
        return text;
    }

    // A node at the origin holding one open path, selected, its points editable.
    Path* pathNode(const PointList& points, bool closed = false, const char* name = "fence")
    {
        Node* node = loadRig(("<node name=\"" + std::string(name) +
                              "\" layer=\"main\" position=\"0 0\"><Path points=\"" + listText(points) +
                              "\" closed=\"" + (closed ? "true" : "false") + "\"/></node>")
                                 .c_str());
        if (!node)
            return nullptr;
        NodeManager::orderedRootNodes().push_back(node);
        gui.objectSelection().addObject(node);
        ed->refresh();
        return node->getComponent<Path>();
    }

    // The path's node gone, the selection and the root list emptied.
    void forget(Path* path)
    {
        NodeManager::destroy(path->owner(), false);
        gui.objectSelection().clear();
        NodeManager::orderedRootNodes().clear();
    }

    static PointList defPoints(const Path* path) { return static_cast<Path::Def*>(path->def())->points; }

    static V2u screenOf(V2f world)
    {
        const V2f s = the<RenderManager>()->directorsCam()->worldToScreen(world);
        return V2u(unsigned(std::lround(s.x)), unsigned(std::lround(s.y)));
    }
    void hover(V2f world)
    {
        const V2u s = screenOf(world);
        ed->onMouseMoved(s.x, s.y);
    }
    void press(V2f world)
    {
        hover(world);
        const V2u s = screenOf(world);
        ed->onMouseDown(s.x, s.y, Mouse::Left);
    }
    void release(V2f world)
    {
        const V2u s = screenOf(world);
        ed->onMouseUp(s.x, s.y, Mouse::Left);
    }
    // Press at a, move to b in a few steps, release at b.
    void drag(V2f a, V2f b, int steps = 4)
    {
        press(a);
        for (int i = 1; i <= steps; ++i)
            hover(a + (b - a) * (float(i) / float(steps)));
        release(b);
    }
    bool key(Key::Code k, bool ctrl = false, bool shift = false, bool alt = false)
    {
        return ed->onKeyPressed(k, alt, ctrl, shift);
    }
    // The modifiers as the next key event brings them (a key the mode ignores).
    void mods(bool ctrl, bool shift, bool alt = false) { ed->onKeyPressed(Key::NUM9, alt, ctrl, shift); }
    // Ctrl+Z as the window gives it.
    void undo() { gui.onKeyPressed(Key::Z, false, true, false); }
    void selectPoints(std::initializer_list<uint64_t> indices)
    {
        ed->selectedPathNodes().clear();
        for (uint64_t i : indices)
            for (const PathEditor::EditablePathNode& n : ed->pathNodes())
                if (n.index == i)
                    ed->selectedPathNodes().push_back(n);
    }

    static void expectPoints(const PointList& actual, const PointList& expected, float tolerance = 1e-4f)
    {
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_NEAR(actual[i].x, expected[i].x, tolerance) << "point " << i;
            EXPECT_NEAR(actual[i].y, expected[i].y, tolerance) << "point " << i;
        }
    }
    static bool finite(const PointList& points)
    {
        for (const V2f& p : points)
            if (!std::isfinite(p.x) || !std::isfinite(p.y))
                return false;
        return true;
    }

    PathEditor* ed = nullptr;
};

} // namespace KRN::Test
