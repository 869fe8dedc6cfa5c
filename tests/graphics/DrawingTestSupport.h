#pragma once

// The render manager and cameras without a level load: the start-up
// routines they need, a window size, a task pool, cameras made from
// configuration groups the way a level's configuration file makes them.

#include "base/Symbols.h"
#include "core/ConfigurationManager.h"
#include "core/Enum.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/PropertyManager.h"
#include "core/tasks/TaskManager.h"
#include "graphics/Camera2D.h"
#include "graphics/Material.h"
#include "graphics/RenderManager.h"
#include "graphics/RenderMask.h"
#include "graphics/Renderer.h"
#include "platform/window/RenderContext.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace KRN::Test {

class DrawingTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Symbols::createSymbolDatabase();
        PropertyManager::initTypes();
        Enum::preMain();
        Layer::preMain();
        RenderMask::preMain();
        Material::preMain();
        Camera2D::preMain();
        RenderManager::preMain();
    }

    void SetUp() override
    {
        Singleton<TaskManager>::instance()->init(256);
        RenderContext* window = Singleton<RenderContext>::instance();
        window->setHeadless(true);
        window->setWindowSize(V2u(1280, 1024));
        config->createGroup(nullptr);
        NodeManager::initScene(64);
        velocities().clear();
        Camera2D::bodyVelocity() = &readVelocity;
    }

    void TearDown() override
    {
        manager->unloadCameras();
        manager->clearFaces();
        NodeManager::deleteAll();
        config->clear(false);
        Camera2D::bodyVelocity() = nullptr;
        for (uint32_t layer = 0; layer < Layer::Count; ++layer)
            Layer::visible[size_t(layer)] = 1;
    }

    // A configuration entry the way a level's configuration file sets it.
    void configure(const char* group, const char* key, const char* value)
    {
        config->setValue(key, value, group, FixedSymbolize("level"));
    }

    // Body velocities of test nodes, by handle.
    static std::map<u64, V2f>& velocities()
    {
        static std::map<u64, V2f> map;
        return map;
    }
    static V2f readVelocity(Node* node)
    {
        auto it = velocities().find(node->handle.value());
        return it == velocities().end() ? V2f(0.0f) : it->second;
    }
    static Node* nodeAt(const char* name, V2f position)
    {
        Node* node = NodeManager::create(name, FixedSymbolize("level"));
        node->fromDef(Node::defaultDef());
        node->setPosition(position);
        return node;
    }

    // A mask of the layer, primitive and vertex format.
    static uint64_t maskOf(uint32_t layer, bool texCoords, bool colours, bool indexed = false, bool persistent = false,
                           uint32_t primitive = 4)
    {
        uint64_t mask = 0;
        RenderMask::setMaskValue(mask, RenderMask::LayerId, layer);
        RenderMask::setMaskValue(mask, RenderMask::Primitive, primitive);
        RenderMask::setUseTexCoords(mask, texCoords);
        RenderMask::setUseVertexColors(mask, colours);
        RenderMask::setMaskValue(mask, RenderMask::Indexed, indexed ? 1 : 0);
        RenderMask::setMaskValue(mask, RenderMask::Persistent, persistent ? 1 : 0);
        return mask;
    }

    RenderManager* manager = Singleton<RenderManager>::instance();
    ConfigurationManager* config = Singleton<ConfigurationManager>::instance();
};

} // namespace KRN::Test
