/*
 * Collects coloured triangles during the load and draws them afterwards as one stored face. Baking
 * code gets a soup from getSoupRenderer() and fills it with addTriangle() or addVertex();
 * registerFace() must then run once the vertices are complete, because update() only passes on the
 * face id it obtained. keepSoupFormat() holds the render mask to the layout of m_vertices
 * throughout.
 */
#include "components/rendering/TriangleSoupRenderer.h"

#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/NodeUtils.h"
#include "graphics/RenderManager.h"
#include "graphics/RenderMask.h"

#include <algorithm>
#include <cstdio>

namespace KRN {

KRN_REGISTER_COMPONENT(TriangleSoupRenderer)

namespace {

// The soup's vertex format is fixed (x y z r g b a in one static buffer),
// whatever material it is given: a material of another format would make
// the render manager read the list with the wrong stride.
void keepSoupFormat(RenderInfo& info)
{
    RenderMask::setMaskValue(info.mask, RenderMask::Persistent, 1);
    RenderMask::setUseVertexColors(info.mask, true);
    RenderMask::setUseTexCoords(info.mask, false);
    RenderMask::setMaskValue(info.mask, RenderMask::Indexed, 0);
    Singleton<RenderManager>::instance()->registerMask(info.mask, 0, 0);
}

} // namespace

void TriangleSoupRenderer::declareProperties(ComponentProperties<TriangleSoupRenderer>& p)
{
    // Installs registerAll() as the render manager's hook; without it no soup would get its face
    // at the end of a load.
    RenderManager::setSoupRegistration(&TriangleSoupRenderer::registerAll);
    p.field("faceId", &TriangleSoupRenderer::m_faceId, &Def::faceId, "visible=false");
}

void TriangleSoupRenderer::init(void* data, InitStage::Enum stage)
{
    if (stage == InitStage::Allocated) {
        RenderBase2D::init(data, stage);
        m_vertices.clear();
        m_faceId = NotRegistered;
        m_center = V2f(0.0f, 0.0f);
        return;
    }
    if (stage == InitStage::DefApplied) {
        RenderMask::setMaskValue(m_renderInfo.mask, RenderMask::Persistent, 1);
        setPrimitive(4);
        setMaterial(FixedSymbolize("flatVColored"));
        // Follows setMaterial() so that the soup's format wins over whatever the material put in
        // the mask.
        keepSoupFormat(m_renderInfo);
    }
    // At DefApplied the base runs last and so finds the mask, primitive and material already set,
    // whereas at Allocated it runs before the soup's own resets.
    RenderBase2D::init(data, stage);
}

void TriangleSoupRenderer::deInit()
{
    // Swapping with an empty vector releases the memory, which clear() would keep.
    std::vector<float>().swap(m_vertices);
    RenderBase2D::deInit();
}

// ---- Finding the soup

TriangleSoupRenderer* TriangleSoupRenderer::getSoupRenderer(Node* node)
{
    if (!node)
        return nullptr;
    const Layer::Value layer = node->effectiveLayer();
    Node* host = node->getDynamicRoot(layer);
    if (!host) {
        char name[256];
        std::snprintf(name, sizeof name, "soupNode_%i", int(layer));
        // The name is the key for sharing: all geometry of layer 3 without a dynamic root finds
        // the same "soupNode_3".
        host = NodeManager::getNode(Symbolize(name));
        if (!host) {
            // No scope: the scene writer never saves it, and it goes with
            // the level like every node.
            host = NodeUtils::createEmptyNode(name, FixedSymbol());
            if (!host)
                return nullptr;
            host->callInit(nullptr);
            host->setLayer(layer);
        }
    }
    Component* soup = ComponentManager::getComponent(_info.type, host->components());
    if (!soup) {
        soup = NodeUtils::addComponent(host, _info.type);
        if (!soup)
            return nullptr;
        soup->setTransient(true);
    }
    return static_cast<TriangleSoupRenderer*>(soup);
}

// ---- Filling

void TriangleSoupRenderer::addTriangle(V2f a, V2f b, V2f c, float z, const Color4f& colour)
{
    addVertex(a, z, colour);
    addVertex(b, z, colour);
    addVertex(c, z, colour);
}

void TriangleSoupRenderer::addVertex(V2f position, float z, const Color4f& colour)
{
    m_vertices.insert(m_vertices.end(), {position.x, position.y, z, colour.r, colour.g, colour.b, colour.a});
    if (colour.a < 1.0f)
        setTransparent(true);
}

// ---- Registering and drawing

void TriangleSoupRenderer::registerFace()
{
    if (m_vertices.empty())
        return;
    // Applied again because the material may have changed since init, and the vertices are about
    // to be read by this mask.
    keepSoupFormat(m_renderInfo);
    // The camera mask is 0 here; update() chooses the cameras each frame. Vertices added after
    // this call are not in the face.
    m_faceId = Singleton<RenderManager>::instance()->registerFace(0, m_renderInfo, m_vertices.data(), vertexCount());

    // Starting from the opposite float limits lets the first vertex set both corners of the
    // extent.
    V2f low(3.4028235e38f), high(-3.4028235e38f);
    for (size_t i = 0; i + 1 < m_vertices.size(); i += FloatsPerVertex) {
        low = glm::min(low, V2f(m_vertices[i], m_vertices[i + 1]));
        high = glm::max(high, V2f(m_vertices[i], m_vertices[i + 1]));
    }
    // Corners (-1, 0) and (3, 2) give the centre (1, 1) and the size 4 x 2.
    m_center = low + 0.5f * (high - low);
    setSize(high - low);

    // Sent last, so a listener finds the face id, centre and size already set.
    if (Node* node = owner())
        Singleton<EventManager>::instance()->emitNodeEvent(node, "soupConfigured", this);
}

void TriangleSoupRenderer::registerAll()
{
    std::vector<Component*> soups;
    ComponentManager::getComponents(soups, _info.type);
    for (Component* soup : soups)
        static_cast<TriangleSoupRenderer*>(soup)->registerFace();
}

void TriangleSoupRenderer::update(UpdateStage::Enum)
{
    // A soup that was empty at registration also stops here, as it never got a face.
    if (m_faceId == NotRegistered)
        return;
    const u32 cameras = isInCameraMask();
    if (cameras == 0)
        return;
    Singleton<RenderManager>::instance()->registerWithCamera(cameras, FaceInfo(m_faceId, m_renderInfo));
}

} // namespace KRN
