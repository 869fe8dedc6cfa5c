#pragma once

#include "widgets/Controls/ImagePanel.h"
#include "widgets/Controls/Label.h"
#include "widgets/Controls/Pressable.h"

namespace Widgets::Controls {

// The clickable label: see Pressable for its press and toggle.
class Button : public Pressable<Label> {
public:
    explicit Button(Base* parent);

    void Render(Skin::Base* skin) override;
    void Layout(Skin::Base* skin) override;
    void SizeToContents() override;

    // An image left of the text; an empty name removes it.
    virtual void SetImage(const TextObject& name, bool center = false);

    // The image child, null without one.
    ImagePanel* GetImage() const { return m_image; }

protected:
    ImagePanel* m_image = nullptr;
    bool m_centerImage = false;
};

} // namespace Widgets::Controls
