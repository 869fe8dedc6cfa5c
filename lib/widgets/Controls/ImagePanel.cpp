/*
 * Loads a texture through the renderer of the control's skin and draws it, tinted, over the render
 * bounds. Loading, drawing and freeing each look the renderer up afresh through the skin.
 */
#include "widgets/Controls/ImagePanel.h"

#include "widgets/Renderers/Base.h"
#include "widgets/Skin.h"

namespace Widgets::Controls {

ImagePanel::ImagePanel(Base* parent) : Base(parent) { SetMouseInputEnabled(false); }

ImagePanel::~ImagePanel()
{
    Skin::Base* skin = GetSkin();
    // With no skin or no renderer in reach the free is skipped.
    if (Renderer::Base* render = skin ? skin->GetRender() : nullptr)
        render->FreeTexture(&m_texture);
}

void ImagePanel::SetUV(float u1, float v1, float u2, float v2)
{
    m_uv[0] = u1;
    m_uv[1] = v1;
    m_uv[2] = u2;
    m_uv[3] = v2;
}

void ImagePanel::SetImage(const TextObject& name)
{
    Skin::Base* skin = GetSkin();
    // A null renderer is passed on when there is no skin. The panel keeps its size; call
    // SizeToContents afterwards to take the texture's.
    m_texture.Load(name, skin ? skin->GetRender() : nullptr);
}

const TextObject& ImagePanel::GetImageName() { return m_texture.name; }

void ImagePanel::SizeToContents() { SetSize(m_texture.width, m_texture.height); }

void ImagePanel::SetDrawColor(const Color& color) { m_drawColor = color; }

void ImagePanel::Render(Skin::Base* skin)
{
    Renderer::Base* render = skin ? skin->GetRender() : nullptr;
    if (!render)
        return;
    render->SetDrawColor(m_drawColor);
    render->DrawTexturedRect(&m_texture, GetRenderBounds(), m_uv[0], m_uv[1], m_uv[2], m_uv[3]);
}

} // namespace Widgets::Controls
