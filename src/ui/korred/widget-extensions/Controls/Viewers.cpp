/*
 * Two small previews that take no mouse input: one passes a texture name on to a child image
 * panel, the other keeps a material name and has the skin draw it.
 */
#include "ui/korred/widget-extensions/Controls/Viewers.h"

#include "widgets/Controls/ImagePanel.h"
#include "widgets/Skin.h"

namespace Widgets::Controls {

// TextureViewer

TextureViewer::TextureViewer(Base* parent) : Base(parent)
{
    SetMouseInputEnabled(false);
    // Has to exist before SetTexture below, which uses the panel without a check.
    m_image = new ImagePanel(this);
    m_image->SetUV(0.0f, 0.0f, 1.0f, 1.0f);
    m_image->SetSize(40, 40);
    m_image->Dock(Pos::Left);
    SetTexture("defaultTexture");
    SetSize(40, 40);
}

void TextureViewer::SetTexture(const std::string& name)
{
    m_textureName = name;
    m_image->SetImage(TextObject(name));
}

// MaterialViewer

MaterialViewer::MaterialViewer(Base* parent) : Base(parent)
{
    SetMouseInputEnabled(false);
    SetSize(32, 32);
}

MaterialViewer::~MaterialViewer() = default;

void MaterialViewer::SetMaterial(const char* name)
{
    // Null and an empty name both leave m_material empty; this flag tells Render them apart.
    m_named = name != nullptr;
    m_material = name ? name : "";
    Redraw();
}

void MaterialViewer::Render(Skin::Base* skin)
{
    if (skin && m_named)
        skin->DrawMaterialTestbild(this, m_material.c_str());
}

} // namespace Widgets::Controls
