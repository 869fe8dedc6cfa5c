#include "components/rendering/BitmapFontLabel.h"

#include "core/Layer.h"
#include "graphics/Font.h"
#include "graphics/FontManager.h"
#include "graphics/RenderManager.h"
#include "graphics/RenderMask.h"

#include <algorithm>
#include <cctype>

namespace KRN {

KRN_REGISTER_COMPONENT(BitmapFontLabel)

namespace {

// What renderIntoVertices writes per vertex with depth.
constexpr u32 LayoutFloats = 5;
// The property type of the enum "Geometry" (the alignments).
constexpr int32_t GeometryEnum = 69;

} // namespace

void BitmapFontLabel::declareProperties(ComponentProperties<BitmapFontLabel>& p)
{
    p.field<GeometryEnum>("alignment", &BitmapFontLabel::alignment, &Def::alignment);
    p.field("uppercase", &BitmapFontLabel::uppercase, &Def::uppercase);
    p.field("lowercase", &BitmapFontLabel::lowercase, &Def::lowercase);
    p.field("tracking", &BitmapFontLabel::tracking, &Def::tracking);
    p.accessor<PropertyType::Symbol>("font", &BitmapFontLabel::font, &BitmapFontLabel::setFont, &Def::font);
    p.accessor("text", &BitmapFontLabel::text, &BitmapFontLabel::setText, &Def::text);
}

void BitmapFontLabel::init(void* data, InitStage::Enum stage)
{
    // The sprite base's own stages do not apply to a label.
    RenderBase2D::init(data, stage);
    if (stage == InitStage::Allocated) {
        const Def defaults;
        alignment = defaults.alignment;
        uppercase = defaults.uppercase;
        lowercase = defaults.lowercase;
        tracking = defaults.tracking;
        m_font = Symbol();
        m_text.clear();
        m_relayout = true;
        m_vertexCount = m_indexCount = 0;
        m_vertices.reserve(30);
        m_indices.reserve(180);
        m_renderInfo.owner = this;
        setPrimitive(4); // triangles
        RenderMask::setMaskValue(m_renderInfo.mask, RenderMask::Indexed, 1);
        setTransparent(true);
    } else if (stage == InitStage::DefApplied) {
        keepTexturedMaterialOr("font");
    }
}

void BitmapFontLabel::deInit()
{
    m_font = Symbol();
    SpriteRendererBase::deInit();
}

void BitmapFontLabel::setText(const std::string& text)
{
    m_text = text;
    if (initStage() == InitStage::LevelStarted)
        generateRenderInfo();
}

Font* BitmapFontLabel::fontResource() const
{
    if (m_font.empty() || !Singleton<FontManager>::exists())
        return nullptr;
    return Singleton<FontManager>::instance()->getIfLoaded(FixedSymbol::wrap(m_font.ptr()));
}

void BitmapFontLabel::setFont(Symbol name)
{
    // Looked up without interning; the default font stands in for a name
    // that is not loaded.
    const Font* font = Singleton<FontManager>::instance()->get(FindFixedSymbol(name.c_str()));
    m_font = font ? Symbol(font->name()) : Symbol();
    m_relayout = true;
    // The font's page texture bears the font's name.
    if (!m_font.empty())
        setTexture(m_font);
}

void BitmapFontLabel::generateRenderInfo()
{
    const Font* font = fontResource();
    if (!font || displayText().empty())
        return;
    std::string expanded = font->expandString(displayText());
    if (uppercase)
        for (char& c : expanded)
            c = char(std::toupper(static_cast<unsigned char>(c)));
    else if (lowercase)
        for (char& c : expanded)
            c = char(std::tolower(static_cast<unsigned char>(c)));

    // Sized from upper bounds, so the layout never writes past them; never shrunk.
    const size_t vertexBound = font->getNumVertices(expanded);
    const size_t indexBound = font->getNumIndices(expanded);
    const size_t floats = std::max<size_t>(RenderMask::getVertexSize(m_renderInfo.mask), LayoutFloats) * vertexBound;
    if (m_vertices.size() < floats)
        m_vertices.resize(floats);
    if (m_indices.size() < indexBound)
        m_indices.resize(indexBound);

    V2f box(0.0f, 0.0f);
    const unsigned glyphs = font->renderIntoVertices(expanded, m_vertices.data(), m_indices.data(), 0, &box, tracking,
                                                     false, alignment, true, Layer::depth(this));
    m_indexCount = 6 * glyphs;
    m_vertexCount = 4 * glyphs;
    setSize(box);
}

void BitmapFontLabel::update(UpdateStage::Enum)
{
    if (displayText().empty())
        return;
    // A hidden label lays out once it is shown again.
    if (!visible())
        return;
    if (m_relayout) {
        generateRenderInfo();
        m_relayout = false;
    }
    if (m_font.empty() || m_indexCount == 0 || m_vertexCount == 0)
        return;
    // A face of the wrong vertex format would read the buffer wrongly.
    if (RenderMask::getVertexSize(m_renderInfo.mask) != LayoutFloats)
        return;
    const u32 cameras = isInCameraMask();
    if (cameras == 0)
        return;
    Singleton<RenderManager>::instance()->registerFace(cameras, m_renderInfo, m_vertices.data(), m_vertexCount,
                                                       m_indices.data(), m_indexCount);
}

} // namespace KRN
