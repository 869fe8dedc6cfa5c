/*
 * Builds and draws a frame as nine textured rectangles. update calls updateFrame only while the
 * dirty flag is set; updateFrame settles the size, pairs nine texture rectangles with nine local
 * ones and has setRect write each pair into its own part of m_vertices. The vertices stay there
 * between frames, so a frame without changes only registers them again.
 */
#include "components/rendering/Bezel.h"

#include "components/rendering/FaceVertices.h"
#include "components/rendering/PathEdits.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "graphics/Texture.h"

namespace KRN {

KRN_REGISTER_COMPONENT(Bezel)

void Bezel::declareProperties(ComponentProperties<Bezel>& p)
{
    p.field("textureMargin", &Bezel::m_textureMargin, &Def::textureMargin);
    p.field("padding", &Bezel::m_padding, &Def::padding);
    p.field("autosize", &Bezel::m_autosize, &Def::autosize);
    p.callback("setDirty", &Bezel::setDirty).unsaved();
}

void Bezel::init(void* data, InitStage::Enum stage)
{
    SpriteRendererBase::init(data, stage);
    if (stage == InitStage::Allocated) {
        const Def defaults;
        m_textureMargin = defaults.textureMargin;
        m_padding = defaults.padding;
        m_autosize = defaults.autosize;
        m_dirty = true;
        setPrimitive(4);
    } else if (stage == InitStage::DefApplied) {
        connectNodeEvent<Bezel, &Bezel::onDepthChanged>(this, "depthChanged");
        keepTexturedMaterialOr("textured");
    }
}

void Bezel::updateFrame()
{
    const Texture* texture = textureResource();
    Node* node = owner();
    if (!texture || !node)
        return;
    if (m_autosize) {
        const AxisAlignedBox2f& box = node->boundingBox();
        const V2f bounds = box.max - box.min;
        const V2f s = size();
        if (bounds.x * bounds.x + bounds.y * bounds.y > s.x * s.x + s.y * s.y)
            setSize(bounds + 2.0f * m_padding);
    }
    // Read again, because autosize may just have changed it.
    const V2f s = size();
    // The border in local units: texture pixels divided by the scale of the
    // node and every ancestor, so corners keep their pixel size on screen.
    V2f k(1.0f, 1.0f);
    // Scales multiply up the tree: a node at 2 under a parent at 2 gives 4, so a margin of 20
    // pixels becomes 5 local units.
    for (const Node* n = node; n; n = n->parent())
        k *= n->scale();
    const V2f g = m_textureMargin / k;
    const V2f m = m_textureMargin;
    const float tw = float(texture->width()), th = float(texture->height());

    const Rect textures[9] = {
        {0, 0, m.x, m.y},           {m.x, 0, tw - 2 * m.x, m.y},           {tw - m.x, 0, m.x, m.y},
        {0, m.y, m.x, th - 2 * m.y}, {m.x, m.y, tw - 2 * m.x, th - 2 * m.y}, {tw - m.x, m.y, m.x, th - 2 * m.y},
        {0, th - m.y, m.x, m.y},    {m.x, th - m.y, tw - 2 * m.x, m.y},    {tw - m.x, th - m.y, m.x, m.y},
    };
    // Same order as the texture table, so index i pairs the two. At width 200 and border 20 the
    // middle column is 160 wide.
    const Rect locals[9] = {
        {0, 0, g.x, g.y},                 {g.x, 0, s.x - 2 * g.x, g.y},                 {s.x - g.x, 0, g.x, g.y},
        {0, g.y, g.x, s.y - 2 * g.y},      {g.x, g.y, s.x - 2 * g.x, s.y - 2 * g.y},      {s.x - g.x, g.y, g.x, s.y - 2 * g.y},
        {0, s.y - g.y, g.x, g.y},         {g.x, s.y - g.y, s.x - 2 * g.x, g.y},         {s.x - g.x, s.y - g.y, g.x, g.y},
    };
    for (u32 i = 0; i < 9; ++i)
        setRect(i, textures[i], locals[i]);
    // Cleared last: the early return above leaves the flag set, so a later update tries again.
    m_dirty = false;
}

void Bezel::setRect(u32 slice, const Rect& tex, const Rect& local)
{
    const V2f* frame = frameCoordinates();
    const Texture* texture = textureResource();
    if (!frame || !texture)
        return;
    const float tw = float(texture->width()), th = float(texture->height());
    const float du = frame[2].x - frame[1].x, dv = frame[2].y - frame[1].y;
    V2f uv[4];
    // For a frame spanning 0 to 1, a 20 pixel wide slice at x = 80 of a 100 pixel texture gets u
    // from 0.8 to 1.
    for (u32 i = 0; i < 4; ++i)
        uv[i] = V2f((frame[i].x * tex.w + tex.x) / (tw * du), (frame[i].y * tex.h + tex.y) / (th * dv));

    // Moves the origin from the lower-left corner to the centre: at width 200, local x = 0 becomes
    // -100.
    const V2f half = size() * 0.5f;
    const float x0 = local.x - half.x, x1 = local.x + local.w - half.x;
    const float y0 = local.y - half.y, y1 = local.y + local.h - half.y;
    const float z = Layer::depth(this);
    struct Corner {
        float x, y;
        u32 pair;
    };
    // Two triangles of the same winding share the diagonal from (x1, y0) to (x0, y1); pair picks
    // the uv entry for the corner.
    const Corner corners[6] = {{x0, y0, 1}, {x1, y0, 3}, {x0, y1, 0}, {x0, y1, 0}, {x1, y0, 3}, {x1, y1, 2}};
    // Slice 4, the centre, starts at float 4 * 6 * 5 = 120.
    float* v = m_vertices + size_t(slice) * 6 * FloatsPerVertex;
    for (const Corner& c : corners) {
        v[0] = c.x;
        v[1] = c.y;
        v[2] = z;
        v[3] = uv[c.pair].x;
        v[4] = uv[c.pair].y;
        v += FloatsPerVertex;
    }
}

void Bezel::update(UpdateStage::Enum)
{
    if (!hasTexture())
        return;
    // Leaving before the rebuild keeps the flag set, so the work waits until a camera sees the
    // frame.
    const u32 cameras = isInCameraMask();
    if (cameras == 0)
        return;
    if (m_dirty)
        updateFrame();
    registerTexturedFace(cameras, m_renderInfo, m_vertices, VertexCount);
}

} // namespace KRN
