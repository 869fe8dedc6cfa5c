#pragma once

#include "components/rendering/SpriteRendererBase.h"
#include "math/Geometry.h"

#include <string>
#include <vector>

namespace KRN {

class Font;

// One text string on its node in a bitmap font: one indexed face of a quad
// per glyph, drawn from the font's page texture. The text is laid out only
// when the text or the font changes; every other frame the same buffers are
// handed to the render manager. Alignment, case and tracking take effect at
// the next layout, and so does a change of depth.
//
// The base of the interface's text widgets: they override displayText (what
// is laid out), setText and update (their own work first, then this one's).
class BitmapFontLabel : public SpriteRendererBase {
    KRN_COMPONENT(BitmapFontLabel, SpriteRendererBase, UpdateStage::FrameDraw)
public:
    struct Def : SpriteRendererBase::Def {
        Geometry::Alignment alignment = Geometry::Center;
        bool uppercase = true;
        bool lowercase = false; // ignored while uppercase is set
        int32_t tracking = 1;   // extra advance per glyph, in font pixels
        Symbol font;
        std::string text;
    };

    static void declareProperties(ComponentProperties<BitmapFontLabel>& p);

    // Allocated: a layout is pending, room for 30 floats and 180 indices,
    // itself as callback renderer, indexed triangles, transparent.
    // DefApplied: takes "font" unless its material suits it.
    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;

    // The text that is laid out; the stored text here.
    virtual const std::string& displayText() const { return m_text; }
    // Stores the text; from LevelStarted on it is laid out at once.
    virtual void setText(const std::string& text);
    const std::string& text() const { return m_text; }

    // The font of that name (the default font for a name not loaded, none
    // when that is missing too), a pending layout, and the font's texture.
    void setFont(Symbol name);
    // The name of the font in use; empty without one.
    Symbol font() const { return m_font; }
    Font* fontResource() const;

    // Lays displayText out into the buffers; without a font or text nothing
    // changes.
    void generateRenderInfo();

    // FrameDraw: lays out when pending (and visible), then registers the face.
    virtual void update(UpdateStage::Enum stage);

    Geometry::Alignment alignment = Geometry::Center;
    bool uppercase = true;
    bool lowercase = false;
    int32_t tracking = 1;

    u32 vertexCount() const { return m_vertexCount; }
    u32 indexCount() const { return m_indexCount; }
    const std::vector<float>& vertexBuffer() const { return m_vertices; }
    const std::vector<uint16_t>& indexBuffer() const { return m_indices; }
    bool layoutPending() const { return m_relayout; }

private:
    Symbol m_font;
    std::string m_text;
    bool m_relayout = true;
    std::vector<float> m_vertices;
    std::vector<uint16_t> m_indices;
    u32 m_vertexCount = 0;
    u32 m_indexCount = 0;
};

} // namespace KRN
