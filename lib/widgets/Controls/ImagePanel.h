#pragma once

#include "widgets/Controls/Base.h"
#include "widgets/Colors.h"
#include "widgets/Texture.h"

namespace Widgets::Controls {

// Draws one texture, loaded through the renderer of the panel's skin, over
// its bounds, tinted by the draw colour.
class ImagePanel : public Base {
public:
    explicit ImagePanel(Base* parent);
    ~ImagePanel() override;

    void Render(Skin::Base* skin) override;

    // Top-left u and v, bottom-right u and v.
    virtual void SetUV(float u1, float v1, float u2, float v2);
    virtual void SetImage(const TextObject& name);
    virtual const TextObject& GetImageName();
    // The texture's size.
    virtual void SizeToContents();
    virtual void SetDrawColor(const Color& color);

    const Texture& GetTexture() const { return m_texture; }
    const Color& GetDrawColor() const { return m_drawColor; }

private:
    Texture m_texture;
    float m_uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    Color m_drawColor = Colors::White;
};

} // namespace Widgets::Controls
