#pragma once

#include "components/rendering/SpriteRenderer.h"

namespace KRN {

// The editor's marker of a link point (a control point of a NURBS curve):
// the texture "linkPoint" on a child node, a fifth of the smaller side of
// its parent's first spatial component, kept upright. It is on only while
// the level editor is shown and draws nothing in the animation editor.
class LinkPointRenderer : public SpriteRenderer {
    KRN_COMPONENT(LinkPointRenderer, SpriteRenderer, UpdateStage::FrameAnimateLate)
public:
    struct Def : SpriteRenderer::Def {};

    static void declareProperties(ComponentProperties<LinkPointRenderer>&) {}

    // DefApplied: "linkPoint" in "textured", size 2 2, in front of its layer,
    // off, following "onEditorToggled".
    void init(void* data, InitStage::Enum stage) override;
    // Switching on is refused while the editor is hidden.
    void setActive(bool active) override;

    // FrameAnimateLate: size and upright rotation after the node moved,
    // then the sprite's draw unless the animation editor is on.
    void update(UpdateStage::Enum stage) override;

private:
    void onEditorToggled(void* payload);
};

} // namespace KRN
