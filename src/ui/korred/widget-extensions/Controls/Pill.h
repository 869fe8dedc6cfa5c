#pragma once

#include "widgets/Controls/Label.h"
#include "widgets/Controls/Pressable.h"

namespace Widgets::Controls {

// A rounded label that can be clicked, white unless told otherwise. Its press
// is Pressable's: it holds the mouse from a press to the release, and a
// release away from it is not a click. Ctrl+C, X and V reach it and go no
// further, so the editor does not copy, cut or paste the scene under a pill.
class Pill : public Pressable<Label> {
public:
    explicit Pill(Base* parent);
    ~Pill() override;

    // Shown pressed until the next release.
    virtual void SetSelected(bool selected);

    void Render(Skin::Base* skin) override;
    void OnPaste(Base*) override {}
    void OnCopy(Base*) override {}
    void OnCut(Base*) override {}

    bool IsPressed() const { return IsDepressed(); }
};

} // namespace Widgets::Controls
