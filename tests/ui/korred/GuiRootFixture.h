#pragma once

// The editor's manager with its GUI root over a paused level.
#include "components/box2d/JointFixture.h"

#include "Korrin/Korrin.h"
#include "actions/ActionManager.h"
#include "actions/UndoManager.h"
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/Layer.h"
#include "core/NameDatabase.h"
#include "core/TemplateManager.h"
#include "core/tasks/TaskManager.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "input/InputManager.h"
#include "platform/os/File.h"
#include "platform/window/InputEvents.h"
#include "platform/window/RenderContext.h"
#include "ui/korred/GUIManager.h"
#include "ui/korred/GraphicalEditor.h"
#include "ui/korred/KorrinInput.h"
#include "ui/korred/WidgetManager.h"
#include "widgets/Controls/Canvas.h"

#include <tinyxml.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace KRN::Test {

// The task manager, and a headless 1280 x 1024 window under camera1, which
// shows 128 x 102.4 world units about the origin: 0.1 units a pixel.
inline void startEditorView()
{
    the<TaskManager>()->init(256);
    RenderContext* window = the<RenderContext>();
    window->setHeadless(true);
    window->setWindowSize(V2u(1280, 1024));
    ConfigurationManager* config = the<ConfigurationManager>();
    config->createGroup(nullptr);
    config->setValue("used", "true", "camera1", FixedSymbolize("level"));
    config->setValue("size", "128 102.4", "camera1", FixedSymbolize("level"));
    the<RenderManager>()->loadCameras();
}

// The editor's manager gone, with the managers it started.
inline void destroyEditor()
{
    Singleton<GUIManager>::destroyInstance();
    Singleton<ActionManager>::destroyInstance();
    Singleton<UndoManager>::destroyInstance();
    Singleton<InputManager>::destroyInstance();
}

// Every layer shown, and locked as at start-up: 0, 39, 40 and 41 only.
inline void resetLayers()
{
    for (uint32_t layer = 0; layer < Layer::Count; ++layer) {
        Layer::visible[layer] = 1;
        Layer::locked[layer] = 0;
    }
    for (uint32_t layer : {0u, 39u, 40u, 41u})
        Layer::locked[layer] = 1;
}

// A root of the level, in the ordered roots as a loaded level has it.
inline Node* levelRoot(const std::string& xml)
{
    Node* node = JointTest::loadRig(xml.c_str());
    if (node)
        NodeManager::orderedRootNodes().push_back(node);
    return node;
}

// A world point in the engine's pointer pixels (rows from the bottom).
inline V2u screenOf(V2f world)
{
    const V2f s = the<RenderManager>()->directorsCam()->worldToScreen(world);
    return V2u(unsigned(std::lround(s.x)), unsigned(std::lround(s.y)));
}

// A paused level under camera1 (0.1 world units per pixel of the 1280 x
// 1024 window), the editor's manager started with its GUI.
class GuiRootTest : public JointTest {
protected:
    void SetUp() override
    {
        JointTest::SetUp();
        setSceneState(SceneManager::SceneRunning);
        startEditorView();
        gui.init();
        gui.setShowGrid(false);
        widgets = the<WidgetManager>();
        savedLocks = Layer::locked;
    }

    void TearDown() override
    {
        gui.setActive(false);
        Layer::locked = savedLocks;
        NameDatabase::clear();
        the<TemplateManager>()->clear();
        destroyEditor();
        the<RenderManager>()->useDirectorsCam(false);
        the<RenderManager>()->unloadCameras();
        JointTest::TearDown();
    }

    static Node* root(const std::string& xml) { return levelRoot(xml); }
    static Node* boxAt(const char* name, V2f position, const char* layer = "main")
    {
        return root("<node name=\"" + std::string(name) + "\" layer=\"" + layer + "\" position=\"" +
                    StringUtils::from(position) + "\"><Sizer size=\"1 1\"/></node>");
    }
    std::vector<std::string> selected()
    {
        std::vector<std::string> names;
        for (PoolHandle h : gui.objectSelection().items())
            names.emplace_back(Node::get(h) ? Node::get(h)->fullName().c_str() : "gone");
        return names;
    }
    Camera2D* director() const { return the<RenderManager>()->directorsCam(); }

    GUIManager& gui = *the<GUIManager>();
    WidgetManager* widgets = nullptr;
    std::array<uint8_t, Layer::Count> savedLocks{};
};

// A mode of the editor driven by the pointer at world points, reaching the
// mode as the window's pointer does.
template <class EditorMode>
class EditorModeTest : public GuiRootTest {
public: // cases drive it from tables of lambdas too
    bool hover(V2f world)
    {
        const V2u s = screenOf(world);
        return ed->onMouseMoved(s.x, s.y);
    }
    bool press(V2f world, Mouse::Button button = Mouse::Left)
    {
        hover(world);
        const V2u s = screenOf(world);
        return ed->onMouseDown(s.x, s.y, button);
    }
    bool release(V2f world, Mouse::Button button = Mouse::Left)
    {
        const V2u s = screenOf(world);
        return ed->onMouseUp(s.x, s.y, button);
    }
    // Press at a, move to b in a few steps, release at b.
    void drag(V2f a, V2f b, int steps = 4)
    {
        press(a);
        for (int i = 1; i <= steps; ++i)
            hover(a + (b - a) * (float(i) / float(steps)));
        release(b);
    }
    // The modifiers as the next key event brings them (a key the mode ignores).
    void mods(bool ctrl, bool shift, bool alt = false) { ed->onKeyPressed(Key::NUM9, alt, ctrl, shift); }
    // Ctrl+Z as the window gives it.
    void undo() { gui.onKeyPressed(Key::Z, false, true, false); }

    EditorMode* ed = nullptr;
};

} // namespace KRN::Test
