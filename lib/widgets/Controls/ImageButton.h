#pragma once

#include "widgets/Controls/ImagePanel.h"
#include "widgets/Controls/Pressable.h"

namespace Widgets::Controls {

// A small button drawn from the skin's icon sheet (close buttons, the buttons
// inside list and inspector rows). It loads no texture of its own. Its press
// is Pressable's.
class ImageButton : public Pressable<ImagePanel> {
public:
    // An index into the skin's button icons.
    using Icon = int;

    explicit ImageButton(Base* parent);

    void Render(Skin::Base* skin) override;
    void SizeToContents() override;

    virtual void SetIcon(Icon icon) { m_icon = icon; }

    Icon GetIcon() const { return m_icon; }

protected:
    // Released where the pointer is, over the button: it ignores the place
    // the release is reported at.
    bool ReleasedOver(int x, int y) override;

private:
    Icon m_icon = 2;
};

} // namespace Widgets::Controls
