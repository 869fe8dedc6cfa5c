#include "components/rendering/RenderBase2D.h"

#include "core/EventManager.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/NodeServices.h"
#include "graphics/MaterialManager.h"
#include "graphics/Renderer.h"
#include "graphics/RenderManager.h"
#include "graphics/RenderMask.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace KRN {

KRN_REGISTER_COMPONENT(RenderBase2D)

namespace {

// Each frame, for the renderers of nodes that changed: the node's layer into
// the mask, and its world transform when the renderer takes it.
void refresh(Component* component)
{
    auto* renderer = static_cast<RenderBase2D*>(component);
    Node* node = renderer->owner();
    if (!node)
        return;
    RenderInfo& info = renderer->renderInfo();
    RenderMask::setMaskValue(info.mask, RenderMask::LayerId, node->effectiveLayer());
    info.transform = renderer->useNodeTransform() ? node->transformation() : M23f(1.0f);
}

void storeLayerZ(Component* component, float z) { static_cast<RenderBase2D*>(component)->setLayerZ(z); }

// A loaded material's name is a fixed name; a name that is not one names no
// material (wrapping never interns).
Material* loadedMaterial(Symbol name)
{
    if (name.empty() || !Singleton<MaterialManager>::exists())
        return nullptr;
    return Singleton<MaterialManager>::instance()->getIfLoaded(FixedSymbol::wrap(name.ptr()));
}

} // namespace

void RenderBase2D::declareProperties(ComponentProperties<RenderBase2D>& p)
{
    ComponentManager::setRendererRefresh(&refresh);
    NodeServices::renderer().setLayerZ = &storeLayerZ;
    Renderer::OwnerHooks& owners = Renderer::ownerHooks();
    owners.id = [](const RenderBase2D* owner) { return int(uint32_t(owner->handle.value())); };
    owners.preRender = [](RenderBase2D* owner) { owner->onPreRender(); };
    owners.postRender = [](RenderBase2D* owner) { owner->onPostRender(); };

    // The depth partition assigns layerZ when a level loads: read from
    // files, never written to them.
    p.accessor("layerZ", &RenderBase2D::layerZ, &RenderBase2D::setLayerZ, &Def::layerZ, "min=0 max=15 precision=10 ")
        .unsaved();
    p.accessor("visible", &RenderBase2D::visible, &RenderBase2D::setVisible, &Def::visible);
    p.accessor<PropertyType::Material>("material", &RenderBase2D::material, &RenderBase2D::setMaterial, &Def::material);
    p.accessor("useNodeTransform", &RenderBase2D::useNodeTransform, &RenderBase2D::setUseNodeTransform,
               &Def::useNodeTransform);
    p.accessor<PropertyType::Color4f>("blendColor", &RenderBase2D::blendColor, &RenderBase2D::setSavedBlendColor,
                                      &Def::blendColor, "precision=4");
    p.wo("alpha", &RenderBase2D::setAlpha, "show=false");
    p.accessor("needsCamera", &RenderBase2D::needsCamera, &RenderBase2D::setNeedsCamera, &Def::needsCamera);
}

void RenderBase2D::init(void* data, InitStage::Enum stage)
{
    Spatial2d::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_material = Symbol();
        m_customMaterial = FixedSymbol();
        m_renderInfo = DefaultRenderInfo();
        // Pool slots are reused: a component made without a Def starts from
        // the defaults, not from what the slot's last component left.
        const Def defaults;
        m_savedBlendColor = defaults.blendColor;
        m_layerZ = defaults.layerZ;
        m_visible = defaults.visible;
        m_useNodeTransform = defaults.useNodeTransform;
        m_needsCamera = defaults.needsCamera;
    } else if (stage == InitStage::Created) {
        if (m_renderInfo.blendColor.a < 1.0f && owner())
            owner()->setBlendable(true);
    }
}

void RenderBase2D::deInit()
{
    dropCustomMaterial();
    Spatial2d::deInit();
}

void RenderBase2D::setActive(bool active)
{
    if (active && !this->active() && owner())
        owner()->setDirty();
    Spatial2d::setActive(active);
}

bool RenderBase2D::transparent() const
{
    return RenderMask::getMaskValue(m_renderInfo.mask, RenderMask::Transparent) == 1;
}

void RenderBase2D::setTransparent(bool transparent)
{
    RenderMask::setMaskValue(m_renderInfo.mask, RenderMask::Transparent, transparent ? 1 : 0);
}

// ---- Materials

void RenderBase2D::setMaterial(Symbol name)
{
    if (name.empty())
        return;
    // Looked up without interning: a name no material bears gets the default.
    Material* material = Singleton<MaterialManager>::instance()->get(FindFixedSymbol(name.c_str()));
    if (!material) {
        // Nothing loaded at all: the name is kept, so a save loses nothing.
        m_material = name;
        return;
    }
    m_material = material->name();
    resetMaterial();
}

void RenderBase2D::resetMaterial()
{
    dropCustomMaterial();
    if (Material* material = loadedMaterial(m_material))
        applyMaterial(material);
}

void RenderBase2D::dropCustomMaterial()
{
    if (m_customMaterial.empty())
        return;
    if (Singleton<MaterialManager>::exists())
        Singleton<MaterialManager>::instance()->unload(m_customMaterial);
    m_customMaterial = FixedSymbol();
}

void RenderBase2D::createCustomMaterial()
{
    const Material* source = loadedMaterial(m_material);
    if (!source)
        return;
    char slot[16];
    std::snprintf(slot, sizeof slot, "%u", unsigned(handle.index()));
    std::string text = std::string(m_material.c_str()) + ".";
    // A node named by handle is left out: each spawned node would make a
    // name of its own, interned for good; the renderer's slot keeps it apart.
    if (owner() && !owner()->pathByHandle())
        text += owner()->fullName().c_str();
    text += ".";
    text += slot;
    const FixedSymbol name = FixedSymbolize(text.c_str());
    dropCustomMaterial();
    MaterialManager* materials = Singleton<MaterialManager>::instance();
    Material* clone = materials->clone(source->name(), name);
    if (!clone)
        return;
    // Never written into a resources file, and not dropped by the next
    // resource pass: no scene asks for it, but this renderer holds it.
    if (clone->def())
        clone->def()->scope = FixedSymbol();
    clone->setPersistent(true);
    m_customMaterial = name;
    applyMaterial(clone);
}

Material* RenderBase2D::materialInUse() const
{
    if (!m_customMaterial.empty())
        if (Material* clone = loadedMaterial(m_customMaterial))
            return clone;
    return loadedMaterial(m_material);
}

Material* RenderBase2D::loadedConfiguredMaterial() const { return loadedMaterial(m_material); }

void RenderBase2D::applyMaterial(const Material* material)
{
    m_renderInfo.setMaterial(material);
    registerMask();
}

void RenderBase2D::registerMask()
{
    Singleton<RenderManager>::instance()->registerMask(m_renderInfo.mask, 0, 0);
}

void RenderBase2D::setPrimitive(u32 mode) { RenderMask::setMaskValue(m_renderInfo.mask, RenderMask::Primitive, mode); }

void RenderBase2D::keepMaterialOr(u32 floats, const char* fallback)
{
    const bool keep = loadedConfiguredMaterial() != nullptr &&
                      std::strcmp(m_material.c_str(), "defaultMaterial") != 0 &&
                      RenderMask::getVertexSize(m_renderInfo.mask) == floats;
    if (!keep)
        setMaterial(FixedSymbolize(fallback));
}

// ---- Depth, transform, colour

void RenderBase2D::setLayerZ(float z)
{
    m_layerZ = z;
    if (owner())
        if (Event* e = Singleton<EventManager>::instance()->getEvent(owner(), "depthChanged"))
            e->emit(nullptr);
}

void RenderBase2D::setUseNodeTransform(bool use)
{
    m_useNodeTransform = use;
    if (owner())
        owner()->setDirty();
}

void RenderBase2D::setSavedBlendColor(const Color4f& colour)
{
    m_savedBlendColor = colour;
    m_renderInfo.blendColor = colour;
}

// ---- Cameras

u32 RenderBase2D::isInCameraMask() const { return isInCameraMask(1.0f); }

u32 RenderBase2D::isInCameraMask(float scale) const
{
    if (!m_visible)
        return 0;
    Node* node = owner();
    if (!node)
        return 0;
    if (node->isOnUILayer() || !m_needsCamera)
        return RenderManager::AllCameras;
    return node->isInCameraMask(scale, true);
}

} // namespace KRN
