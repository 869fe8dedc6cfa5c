#pragma once

// The editor's manager with its GUI root over a paused level.
#include "components/box2d/JointFixture.h"
#include "ui/korred/EditorDriver.h"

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
#include "platform/os/System.h"
#include "platform/window/InputEvents.h"
#include "platform/window/RenderContext.h"
#include "ui/korred/modes/select/GraphicalEditor.h"
#include "ui/korred/root/GUIManager.h"
#include "ui/korred/root/WidgetManager.h"
#include "ui/korred/toolkit/KorrinInput.h"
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

// A running level under camera1 (0.1 world units per pixel of the 1280 x
// 1024 window about the origin) seen through the director's camera, the
// clipboard the process's own; the layers, names and templates go after.
class EditorViewTest : public JointTest {
protected:
    void SetUp() override
    {
        JointTest::SetUp();
        setSceneState(SceneManager::SceneRunning);
        System::useProcessClipboard(true);
        startEditorView();
        the<RenderManager>()->useDirectorsCam(true);
    }

    void TearDown() override
    {
        resetLayers();
        NameDatabase::clear();
        the<TemplateManager>()->clear();
        System::useProcessClipboard(false);
        // A paste or a group is a step of the history: none is left to the next case.
        Singleton<UndoManager>::destroyInstance();
        RenderManager* render = the<RenderManager>();
        render->useDirectorsCam(false);
        render->unloadCameras();
        JointTest::TearDown();
    }
};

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
class EditorModeTest : public ModeEventsOn<GuiRootTest, EditorMode> {
public: // cases drive it from tables of lambdas too
    // Ctrl+Z as the window gives it.
    void undo() { this->gui.onKeyPressed(Key::Z, false, true, false); }
};

} // namespace KRN::Test
