/*
 * Keeps a four-vertex quad ready as settings change and hands that one array over for drawing. Two
 * writers share m_vertices: updateVertices() owns the first three floats of each vertex,
 * updateTexCoords() the last two, so either can run alone. The base class calls setSize() and
 * setFrame() virtually, which is how a new texture, or a size corrected during init, reaches the
 * vertices. declareProperties() also publishes the functions through which sprite animators work
 * on this class.
 */
#include "components/rendering/SpriteRenderer.h"

#include "components/rendering/FaceVertices.h"

#include "core/EventManager.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/NodeServices.h"
#include "graphics/RenderManager.h"
#include "graphics/RenderMask.h"

namespace KRN {

KRN_REGISTER_COMPONENT(SpriteRenderer)

void SpriteRenderer::declareProperties(ComponentProperties<SpriteRenderer>& p)
{
    // What sprite animators change on a sprite.
    NodeServices::SpriteAccess& access = NodeServices::spriteAccess();
    // The functions below cast without a check, so they may only be given a SpriteRenderer.
    access.className = ClassName;
    access.visible = [](const Component* c) { return static_cast<const SpriteRenderer*>(c)->visible(); };
    access.setVisible = [](Component* c, bool v) { static_cast<SpriteRenderer*>(c)->setVisible(v); };
    access.setBlendColor = [](Component* c, V4f colour) { static_cast<SpriteRenderer*>(c)->setBlendColor(colour); };
    access.texture = [](const Component* c) { return static_cast<const SpriteRenderer*>(c)->texture(); };
    access.setTexture = [](Component* c, Symbol name) { static_cast<SpriteRenderer*>(c)->setTexture(name); };
    access.frame = [](const Component* c) { return static_cast<const SpriteRenderer*>(c)->frame(); };
    access.setFrame = [](Component* c, u32 frame) { static_cast<SpriteRenderer*>(c)->setFrame(frame); };

    p.accessor("textureScale", &SpriteRenderer::textureScale, &SpriteRenderer::setTextureScale, &Def::textureScale);
}

void SpriteRenderer::init(void* data, InitStage::Enum stage)
{
    SpriteRendererBase::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_textureScale = V2f(1.0f, 1.0f);
        // Replaces the 0 x 0 that the base has just set, so it must come after the base's init.
        setSize(V2f(1.0f, 1.0f));
    } else if (stage == InitStage::DefApplied) {
        if (Node* node = owner()) {
            EventManager* events = Singleton<EventManager>::instance();
            if (Event* e = events->getEvent(node, "depthChanged")) {
                e->connectMethod<SpriteRenderer, &SpriteRenderer::onDepthChanged>(this);
                events->addSubscriber(this, e);
            }
        }
        keepTexturedMaterialOr("textured");
    } else if (stage == InitStage::Created) {
        updateVertices();
    }
}

void SpriteRenderer::setSize(V2f size)
{
    SpriteRendererBase::setSize(size);
    updateVertices();
}

void SpriteRenderer::setFrame(u32 frame)
{
    // The base settles the frame's slot first; updateTexCoords() then reads the coordinates
    // through that slot.
    SpriteRendererBase::setFrame(frame);
    updateTexCoords();
}

void SpriteRenderer::setTextureScale(V2f scale)
{
    m_textureScale = scale;
    updateTexCoords();
}

void SpriteRenderer::updateVertices()
{
    // Half extents: a size of 4 x 2 gives corners from (-2, -1) to (2, 1).
    const float w = m_size.x * 0.5f, h = m_size.y * 0.5f;
    const float z = Layer::depth(this);
    const float corners[VertexCount][2] = {{-w, -h}, {-w, h}, {w, -h}, {w, h}};
    for (u32 i = 0; i < VertexCount; ++i) {
        float* v = m_vertices + i * FloatsPerVertex;
        v[0] = corners[i][0];
        v[1] = corners[i][1];
        v[2] = z;
    }
}

void SpriteRenderer::updateTexCoords()
{
    // Null without a loaded texture: the previous coordinates then stay until a frame or texture
    // is set.
    const V2f* uv = frameCoordinates();
    if (!uv)
        return;
    for (u32 i = 0; i < VertexCount; ++i) {
        float* v = m_vertices + i * FloatsPerVertex;
        // With a scale of 2, a frame that spans u from 0 to 0.5 is written as 0 to 1.
        v[3] = uv[i].x * m_textureScale.x;
        v[4] = uv[i].y * m_textureScale.y;
    }
}

void SpriteRenderer::update(UpdateStage::Enum)
{
    if (!hasTexture())
        return;
    const u32 cameras = isInCameraMask();
    if (cameras == 0)
        return;
    registerTexturedFace(cameras, m_renderInfo, m_vertices, VertexCount);
}

} // namespace KRN
