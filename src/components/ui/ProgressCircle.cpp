/*
 * Builds a ring of square notches as a triangle list and registers it for drawing. update drops
 * out first when the ring cannot be drawn or no camera sees it; then updateFrame calls setRect per
 * notch, which joins the corners from notchCorners with the texture frame from notchFrame. setRect
 * and updateFrame check no sizes, so the caller must supply room for 30 floats per notch, as
 * update does with m_vertices.
 */
#include "components/ui/ProgressCircle.h"

#include "components/rendering/FaceVertices.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "graphics/Texture.h"
#include "platform/os/Logger.h"

#include <cmath>

namespace KRN {

KRN_REGISTER_COMPONENT(ProgressCircle)

void ProgressCircle::declareProperties(ComponentProperties<ProgressCircle>& p)
{
    p.field("notches", &ProgressCircle::notches, &Def::notches);
    p.field("activeNotches", &ProgressCircle::activeNotches, &Def::activeNotches);
}

void ProgressCircle::init(void* data, InitStage::Enum stage)
{
    SpriteRendererBase::init(data, stage);
    if (stage == InitStage::Allocated) {
        setPrimitive(4); // triangles: two per notch
        m_reportedTooMany = false;
    } else if (stage == InitStage::DefApplied) {
        keepTexturedMaterialOr("textured");
    }
}

// n must not be 0, since it divides the full turn. Half a step either way centres the notch on its
// angle, and the quarter turn taken off puts notch 0 at the top: for n = 4 its ends lie at -135
// and -45 degrees, which the negated sine turns into (-0.71r, 0.71r) and (0.71r, 0.71r).
std::array<V2f, 4> ProgressCircle::notchCorners(u32 i, u32 n, float r)
{
    const float pi = 3.14159265358979f;
    const float step = 2.0f * pi / float(n);
    const float a0 = (float(i) - 0.5f) * step - pi / 2.0f;
    const float a1 = (float(i) + 0.5f) * step - pi / 2.0f;
    const V2f a(r * std::cos(a0), -r * std::sin(a0));
    const V2f b(r * std::cos(a1), -r * std::sin(a1));
    const V2f e = b - a;
    // The chord turned a quarter to the left points away from the centre: for that same notch e is
    // (1.41r, 0) and out is (0, 1.41r).
    const V2f out(-e.y, e.x);
    return {a, b, a + out, b + out};
}

const V2f* ProgressCircle::notchFrame(bool lit) const
{
    const Texture* texture = textureResource();
    if (!texture)
        return nullptr;
    const unsigned count = texture->frameCount();
    if (count == 0) {
        static const V2f whole[4] = {{0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
        return whole;
    }
    return texture->frameCoordinates(lit || count < 2 ? 0u : 1u);
}

void ProgressCircle::setRect(u32 i, float* out) const
{
    const V2f* uv = notchFrame(i < activeNotches);
    if (!uv)
        return;
    const std::array<V2f, 4> c = notchCorners(i, notches, m_size.x);
    // Corner order of a frame: lower-left, upper-left, lower-right, upper-right.
    const V2f& lowerLeft = uv[0];
    const V2f& upperLeft = uv[1];
    const V2f& lowerRight = uv[2];
    const V2f& upperRight = uv[3];
    const float z = Layer::depth(this);
    const V2f positions[VerticesPerNotch] = {c[0], c[2], c[1], c[1], c[2], c[3]};
    // The frame sits half a turn round, with its upper edge on the chord and its lower edge
    // outwards.
    const V2f coordinates[VerticesPerNotch] = {upperRight, lowerRight, upperLeft, upperLeft, lowerRight, lowerLeft};
    for (u32 k = 0; k < VerticesPerNotch; ++k) {
        float* v = out + k * FloatsPerVertex;
        v[0] = positions[k].x;
        v[1] = positions[k].y;
        v[2] = z;
        v[3] = coordinates[k].x;
        v[4] = coordinates[k].y;
    }
}

void ProgressCircle::updateFrame(float* out) const
{
    for (u32 i = 0; i < notches; ++i)
        setRect(i, out + size_t(i) * VerticesPerNotch * FloatsPerVertex);
}

void ProgressCircle::update(UpdateStage::Enum)
{
    // A missing texture has to stop here, because setRect would then write nothing and leave stale
    // vertices in the buffer.
    if (!hasTexture() || notches == 0 || !textureResource())
        return;
    if (notches > MaxNotches) {
        if (!m_reportedTooMany)
            KRN_LOG("ProgressCircle %s: %u notches are more than %u, not drawn",
                    owner() ? owner()->fullName().c_str() : "", unsigned(notches), unsigned(MaxNotches));
        // Stays set until the next Allocated stage, so the message is logged once and not every
        // frame.
        m_reportedTooMany = true;
        return;
    }
    const u32 cameras = isInCameraMask(1.2f);
    if (cameras == 0)
        return;
    const size_t floats = size_t(notches) * VerticesPerNotch * FloatsPerVertex;
    if (m_vertices.size() < floats)
        m_vertices.resize(floats);
    updateFrame(m_vertices.data());
    registerTexturedFace(cameras, m_renderInfo, m_vertices.data(), notches * VerticesPerNotch);
}

} // namespace KRN
