#pragma once

// The path mode over a paused level, with helpers for paths and the pointer.
#include "GuiRootFixture.h"

#include "components/geometry/Path.h"
#include "ui/korred/modes/path/PathEditor.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace KRN::Test {

using PointList = std::vector<V2f>;

// A paused level under camera1, 0.1 world units per pixel about the origin;
// the path mode is current, no grid shown.
class PathEditorTest : public EditorModeTest<PathEditor> {
public:
    using GuiRootTest::gui;

    void SetUp() override
    {
        EditorModeTest::SetUp();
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
};

} // namespace KRN::Test
