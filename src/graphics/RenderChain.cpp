/*
 * Draws a camera's frame by way of an offscreen buffer, and sets up the buffers and sprite nodes
 * this needs. Each buffer is paired with a node whose sprite shows its picture; the two are tied
 * together by the name from spriteNodeName. renderPP first draws the scene into the buffer, then
 * draws the sprite layers to the primary buffer, where the sprite's material applies the effect.
 * Buffers are kept under the camera's address and nodes are found again by name, so teardown has
 * to deal with both.
 */
#include "graphics/RenderChain.h"

#include "componentsystem/ComponentManager.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/Property.h"
#include "graphics/Camera2D.h"
#include "graphics/MaterialManager.h"
#include "graphics/RenderManager.h"
#include "graphics/Renderer.h"
#include "platform/OpenGL/Framebuffer.h"
#include "platform/OpenGL/RenderTarget.h"
#include "utils/StringUtils.h"

#include <algorithm>
#include <cstdio>

namespace KRN {

namespace {

// destroyFramebuffers looks for paths 0 to 15 only; the node of a higher path would be left
// behind.
constexpr uint32_t MaxPaths = 16;

// Camera "main" and path 2 give "pp_main_2". Creation and teardown must build the name the same
// way, or nodes are not found again. Longer names are cut to 254 characters.
std::string spriteNodeName(FixedSymbol camera, uint32_t path)
{
    char name[255];
    std::snprintf(name, sizeof(name), "pp_%s_%u", camera.c_str(), path);
    return name;
}

// A "SpriteRenderer" property of the node's sprite, set from its text.
void setSpriteProperty(Node* node, const char* property, const std::string& text)
{
    const FixedSymbol sprite = FixedSymbolize("SpriteRenderer");
    const u32 type = ComponentManager::typeSafe(sprite);
    if (type == ComponentManager::unregisteredType)
        return;
    // A missing component or property ends the call quietly, so a template without one of them
    // still gives a usable node.
    Component* component = node->getComponentByType(type, true);
    PropertyBase* p = component ? ComponentManager::getComponentProperty(component->className(), property) : nullptr;
    if (p)
        p->setString(component, text.c_str());
}

} // namespace

RenderChain::SpriteNodes& RenderChain::spriteNodes()
{
    // Made on first use and shared by all chains; the reference lets a caller replace the way
    // nodes are created.
    static SpriteNodes nodes;
    return nodes;
}

RenderChain::RenderChain() = default;

RenderChain::~RenderChain() = default;

Framebuffer* RenderChain::framebuffer(const Camera2D* camera) const
{
    auto it = m_framebuffers.find(camera);
    return it == m_framebuffers.end() ? nullptr : it->second.get();
}

void RenderChain::createFramebuffers()
{
    RenderManager* manager = Singleton<RenderManager>::instance();
    uint32_t number = 0;
    for (auto& [name, camera] : manager->cameras()) {
        // The old buffer goes first, so two buffers of the same name do not exist side by side. If
        // creation then fails, the camera has no entry and renderPP draws nothing for it.
        m_framebuffers.erase(camera.get());
        std::unique_ptr<Framebuffer> framebuffer =
            createFramebuffer(name, number, manager->postProcessingPath(), camera->screenSize(), true);
        if (framebuffer)
            m_framebuffers[camera.get()] = std::move(framebuffer);
        // The number advances even after a failure, so a camera's layer depends only on its place
        // in the list.
        ++number;
    }
}

std::unique_ptr<Framebuffer> RenderChain::createFramebuffer(FixedSymbol cameraName, uint32_t cameraNumber,
                                                            uint32_t path, V2i size, bool depth)
{
    const std::string nodeName = spriteNodeName(cameraName, path);
    RenderManager* manager = Singleton<RenderManager>::instance();
    const std::vector<FixedSymbol>& materials = manager->postProcessingMaterials();

    const SpriteNodes& nodes = spriteNodes();
    Node* node = nodes.createFromTemplate ? nodes.createFromTemplate("sprite", nodeName.c_str())
                                          : NodeManager::createFromTemplate("sprite", nodeName.c_str(), FixedSymbol());
    // Without a node nothing could show the picture, so no buffer is made either.
    if (!node)
        return nullptr;

    // A path past the list, or a material that is not loaded, leaves the sprite with the material
    // of its template.
    if (path < materials.size()) {
        if (Material* material = Singleton<MaterialManager>::instance()->getIfLoaded(materials[path])) {
            setSpriteProperty(node, "material", material->name().c_str());
            if (Shader::ParameterBase* textureSize = material->parameter(FixedSymbolize("u_textureSize")))
                if (V2f* value = textureSize->valueAs<V2f>())
                    *value = V2f(float(size.x), float(size.y));
        }
    }

    // The buffer takes the node's name, and the sprite's "texture" property refers to it by that
    // name further down.
    auto framebuffer = std::make_unique<Framebuffer>(size, 1, FixedSymbolize(nodeName.c_str()), depth, 4);
    // The layer is capped at the last one that renderPP draws as a buffer sprite; any further
    // cameras share it instead of landing on an unrelated layer.
    const uint32_t layer = std::min<uint32_t>(Layer::KorrinDirectorsCamFb0 + cameraNumber, Layer::Camera2Fb0);
    // The framebuffer's image is stored upside down.
    node->setScale(V2f(1.0f, -1.0f));
    node->setDirty();
    node->setBoundingBoxDirty(true, true);
    setSpriteProperty(node, "texture", nodeName);
    const int divisor = int(framebuffer->divisor());
    setSpriteProperty(node, "size",
                      StringUtils::from(V2f(float(framebuffer->width() / divisor), float(framebuffer->height() / divisor))));
    // Inherited by the node's children.
    node->setLayer(Layer::Value(layer));
    return framebuffer;
}

void RenderChain::destroyFramebuffers()
{
    // The sprite nodes of every path; a level unload has taken them already.
    for (auto& [name, camera] : Singleton<RenderManager>::instance()->cameras())
        for (uint32_t path = 0; path < MaxPaths; ++path) {
            // A name that is no known symbol cannot belong to a node, so most of the 16 paths are
            // skipped here.
            const Symbol nodeName = FindSymbol(spriteNodeName(name, path).c_str());
            if (!nodeName.empty())
                NodeManager::destroy(NodeManager::getNode(nodeName), false);
        }
    m_framebuffers.clear();
}

void RenderChain::renderPP(Camera2D& camera, uint32_t path)
{
    Renderer& renderer = *camera.renderer();
    // Only whether n equals 1 matters below. Path 0 gives 0, and path 3 with a single material
    // gives 1.
    const size_t n = std::min<size_t>(path, Singleton<RenderManager>::instance()->postProcessingMaterials().size());
    RenderTarget::beforeRenderer();
    Framebuffer* framebuffer = this->framebuffer(&camera);
    // Even without a buffer the before and after calls stay paired, and the faces are cleared so
    // that they do not pile up into the next frame.
    if (!framebuffer) {
        RenderTarget::afterRenderer();
        renderer.clearFaces();
        return;
    }
    framebuffer->activate(camera.viewport());
    // The buffer still holds the last frame's picture.
    Framebuffer::clear(Framebuffer::ClearColour);
    RenderTarget::enableDepthTest();
    RenderTarget::activateDepthTest(true);
    // Opaque faces go front to back, so the depth test can reject what is hidden; the transparent
    // ones follow back to front, since each blends over what is already there.
    renderer.draw(camera, Layer::Front, Layer::Back, Renderer::OpaqueFaces);
    renderer.draw(camera, Layer::Lighting, Layer::Lighting, Renderer::OpaqueFaces);
    if (n == 1) {
        // The interface is post-processed too.
        renderer.draw(camera, Layer::UI2, Layer::UIWorld, Renderer::OpaqueFaces);
        RenderTarget::activateDepthTest(false);
        renderer.draw(camera, Layer::Back, Layer::Front, Renderer::TransparentFaces);
        renderer.draw(camera, Layer::Lighting, Layer::Lighting, Renderer::TransparentFaces);
        renderer.draw(camera, Layer::UIWorld, Layer::UI2, Renderer::TransparentFaces);
    } else {
        RenderTarget::activateDepthTest(false);
        renderer.draw(camera, Layer::Back, Layer::Front, Renderer::TransparentFaces);
        renderer.draw(camera, Layer::Lighting, Layer::Lighting, Renderer::TransparentFaces);
    }
    RenderTarget::disableDepthTest();

    Framebuffer::activatePrimary(camera.viewport());
    Framebuffer::clear(Framebuffer::ClearColour);
    // This range holds the buffer sprites, matching the cap in createFramebuffer. It is drawn
    // before the interface, which would otherwise be covered by the picture.
    renderer.draw(camera, Layer::KorrinDirectorsCamFb0, Layer::Camera2Fb0, Renderer::AllFaces);
    // With n other than 1 the interface was left out of the buffer, so it is drawn straight to the
    // primary buffer, untouched by the effect.
    if (n != 1) {
        RenderTarget::enableDepthTest();
        RenderTarget::activateDepthTest(true);
        renderer.draw(camera, Layer::UI2, Layer::UIWorld, Renderer::OpaqueFaces);
        RenderTarget::activateDepthTest(false);
        renderer.draw(camera, Layer::UIWorld, Layer::UI2, Renderer::TransparentFaces);
        RenderTarget::disableDepthTest();
    }
    // The editor layers come last and stay out of the effect in both cases. Primitives drawn on
    // their default layer appear here.
    renderer.draw(camera, Layer::UIEditorWorld, Layer::UIEditor, Renderer::AllFaces);
    RenderTarget::afterRenderer();
    // The passes above all read the same faces, so they may be cleared only after the last one.
    renderer.clearFaces();
}

} // namespace KRN
