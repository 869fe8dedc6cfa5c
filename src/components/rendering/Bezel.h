#pragma once

#include "components/rendering/SpriteRendererBase.h"

namespace KRN {

// A nine-slice frame: the texture is cut by a margin in texture pixels into
// four corners, four edges and a centre. Corners keep their size on screen
// under any scale of the node and its ancestors; edges and centre stretch
// to the renderer's size. Nine slices of two triangles, 54 vertices of
// (x, y, z, u, v), rebuilt before a draw once marked dirty ("setDirty", the
// node's "depthChanged"); a size change alone does not rebuild them.
class Bezel : public SpriteRendererBase {
    KRN_COMPONENT(Bezel, SpriteRendererBase, UpdateStage::FrameDraw)
public:
    static constexpr u32 VertexCount = 54;
    static constexpr u32 FloatsPerVertex = 5;

    struct Def : SpriteRendererBase::Def {
        V2f textureMargin{20.0f, 20.0f};
        V2f padding{0.0f, 0.0f};
        bool autosize = false;
    };

    static void declareProperties(ComponentProperties<Bezel>& p);

    // Allocated: triangles, dirty. DefApplied: follows "depthChanged"; takes
    // "textured" unless its material suits it.
    void init(void* data, InitStage::Enum stage) override;

    // With autosize, first grows to the node's world bounds plus padding on
    // every side (never shrinks); then the nine slices.
    void updateFrame();
    void setDirty() { m_dirty = true; }
    bool dirty() const { return m_dirty; }
    const float* vertices() const { return m_vertices; }

    V2f textureMargin() const { return m_textureMargin; }
    void setTextureMargin(V2f margin) { m_textureMargin = margin; }
    V2f padding() const { return m_padding; }
    void setPadding(V2f padding) { m_padding = padding; }
    bool autosize() const { return m_autosize; }
    void setAutosize(bool on) { m_autosize = on; }

    // FrameDraw: rebuilt if dirty, then drawn for the cameras that see it.
    void update(UpdateStage::Enum stage);

private:
    struct Rect {
        float x, y, w, h;
    };
    // The six vertices of one slice: local rectangle measured from the
    // lower-left corner, texture rectangle in pixels.
    void setRect(u32 slice, const Rect& texture, const Rect& local);
    void onDepthChanged(void*) { setDirty(); }

    V2f m_textureMargin{20.0f, 20.0f};
    V2f m_padding{0.0f, 0.0f};
    bool m_autosize = false;
    bool m_dirty = true;
    float m_vertices[VertexCount * FloatsPerVertex] = {};
};

} // namespace KRN
