#pragma once

// The editor's manager with its GUI root over a paused level.
#include "components/box2d/JointFixture.h"

#include "Korrin/Korrin.h"
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/NameDatabase.h"
#include "core/TemplateManager.h"
#include "core/actions/ActionManager.h"
#include "core/actions/UndoManager.h"
#include "core/tasks/TaskManager.h"
#include "graphics/Camera2D.h"
#include "graphics/Layer.h"
#include "graphics/RenderManager.h"
#include "input/InputEvents.h"
#include "input/InputManager.h"
#include "platform/File.h"
#include "platform/RenderContext.h"
#include "ui/korred/GUIManager.h"
#include "ui/korred/GraphicalEditor.h"
#include "ui/korred/KorrinInput.h"
#include "ui/korred/WidgetManager.h"
#include "widgets/Controls/Canvas.h"

#include <tinyxml.h>

#include <array>
#include <string>
#include <vector>

namespace KRN::Test {

// A paused level under camera1 (0.1 world units per pixel of the 1280 x
// 1024 window), the editor's manager started with its GUI.
class GuiRootTest : public JointTest {
protected:
    void SetUp() override
    {
        JointTest::SetUp();
        setSceneState(SceneManager::SceneRunning);
        the<TaskManager>()->init(256);
        RenderContext* window = the<RenderContext>();
        window->setHeadless(true);
        window->setWindowSize(V2u(1280, 1024));
        ConfigurationManager* config = the<ConfigurationManager>();
        config->createGroup(nullptr);
        config->setValue("used", "true", "camera1", FixedSymbolize("level"));
        config->setValue("size", "128 102.4", "camera1", FixedSymbolize("level"));
        the<RenderManager>()->loadCameras();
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
        Singleton<GUIManager>::destroyInstance();
        Singleton<ActionManager>::destroyInstance();
        Singleton<UndoManager>::destroyInstance();
        Singleton<InputManager>::destroyInstance();
        the<RenderManager>()->useDirectorsCam(false);
        the<RenderManager>()->unloadCameras();
        JointTest::TearDown();
    }

    static Node* root(const std::string& xml)
    {
        Node* node = loadRig(xml.c_str());
        if (node)
            NodeManager::orderedRootNodes().push_back(node);
        return node;
    }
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

} // namespace KRN::Test
