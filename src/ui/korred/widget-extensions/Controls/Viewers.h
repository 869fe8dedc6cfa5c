#pragma once

#include "widgets/Controls/Base.h"

#include <string>

namespace Widgets::Controls {

class ImagePanel;

// A 40 x 40 preview of a texture by name, "defaultTexture" at first.
class TextureViewer : public Base {
public:
    explicit TextureViewer(Base* parent);

    // Loads the texture through the renderer of the viewer's skin.
    void SetTexture(const std::string& name);

    const std::string& GetTexture() const { return m_textureName; }
    ImagePanel* GetImage() const { return m_image; }

private:
    std::string m_textureName;
    ImagePanel* m_image;
};

// A 32 x 32 preview of an engine material, drawn by the skin over the
// material test picture; nothing until a material is named.
class MaterialViewer : public Base {
public:
    explicit MaterialViewer(Base* parent);
    ~MaterialViewer() override;

    // The name is copied: callers pass their buffers and a level's names
    // die with it. Null names none.
    virtual void SetMaterial(const char* name);

    void Render(Skin::Base* skin) override;

    // Empty before a material is named.
    const std::string& GetMaterial() const { return m_material; }

private:
    std::string m_material;
    bool m_named = false;
};

} // namespace Widgets::Controls
