#pragma once

// What the drawing benchmarks share: a hidden window with a GL 2.1 context,
// and the resources of data/global.

#include "core/ConfigurationManager.h"
#include "core/Enum.h"
#include "core/Layer.h"
#include "core/PropertyManager.h"
#include "core/tasks/TaskManager.h"
#include "graphics/Camera2D.h"
#include "graphics/MaterialManager.h"
#include "graphics/RenderManager.h"
#include "graphics/RenderMask.h"
#include "graphics/ResourceFiles.h"
#include "graphics/ShaderManager.h"
#include "graphics/TextureAtlasManager.h"
#include "graphics/TextureManager.h"
#include "platform/os/System.h"
#include "platform/window/RenderContext.h"

#include <GL/glew.h>
#include <SFML/Window.hpp>

#include <cstdlib>
#include <string>

namespace KRN::Bench {

// A hidden window of that size with its context current and GLEW's entry
// points loaded; null with the reason in `error` when there is none.
inline sf::Window* openHiddenWindow(unsigned width, unsigned height, const char* title, std::string& error)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        error = "no display: run under xvfb-run";
        return nullptr;
    }
    auto* window = new sf::Window(sf::VideoMode(width, height), title, sf::Style::None,
                                  sf::ContextSettings(24, 8, 0, 2, 1));
    window->setVisible(false);
    window->setActive(true);
    glewExperimental = GL_TRUE;
    if (glewInit() != GLEW_OK) {
        error = "glewInit failed";
        return nullptr;
    }
    return window;
}

// The global resource file's shaders and materials, and with `textures` its
// textures and atlases; true when the material "textured" is loaded.
inline bool loadGlobalResources(bool textures)
{
    const std::string global = System::globalResourcePath().c_str();
    if (!ResourceFiles::requestFromFile((global + "levels/resources.xml").c_str(), FixedSymbolize("global"),
                                        global.c_str(), global.c_str()))
        return false;
    Singleton<ShaderManager>::instance()->processRequests();
    MaterialManager* materials = Singleton<MaterialManager>::instance();
    materials->processRequests();
    if (textures) {
        Singleton<TextureManager>::instance()->processRequests();
        Singleton<TextureAtlasManager>::instance()->processRequests();
    }
    return materials->getIfLoaded(FixedSymbolize("textured")) != nullptr;
}

// The property types and the graphics classes' properties, for a bench that
// does not start the whole component system.
inline void registerGraphicsProperties()
{
    PropertyManager::initTypes();
    Enum::preMain();
    Layer::preMain();
    RenderMask::preMain();
    Material::preMain();
    Camera2D::preMain();
    RenderManager::preMain();
}

// A headless render context of size x size pixels, and a task pool for the cameras.
inline void useHeadlessScreen(unsigned size)
{
    Singleton<TaskManager>::instance()->init(64);
    RenderContext* context = Singleton<RenderContext>::instance();
    context->setHeadless(true);
    context->setWindowSize(V2u(size, size));
}

// The render manager started without post-processing, "camera1" seeing
// `worldSize` ("w h") of the world.
inline RenderManager* startCamera1(const char* worldSize)
{
    RenderManager* manager = Singleton<RenderManager>::instance();
    manager->init();
    manager->setPostProcessing(false);
    ConfigurationManager* config = Singleton<ConfigurationManager>::instance();
    config->setValue("used", "true", "camera1");
    config->setValue("size", worldSize, "camera1");
    manager->loadCameras();
    return manager;
}

} // namespace KRN::Bench
