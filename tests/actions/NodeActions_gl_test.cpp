// Node and renderer actions drawn: a fading sprite blends with what is
// behind it, and the sprite setters change what is drawn.
#include "ActionsGL.h"

#include "actions/NodeActions.h"
#include "actions/RendererActions.h"
#include "componentsystem/ComponentRef.h"

namespace KRN::Test {

TEST_F(NodeActionsGL, AFadingOutSpriteIsHalfBlendedHalfWay)
{
    Node* node = load(R"(<node name="fading" layer="main"><SpriteRenderer texture="white" size="8 8"/></node>)");
    actions->runAction(new Actions::FadeOutNode(node, 1.0f));
    // Drawn once before time moves, to show the sprite at full white first.
    frame();
    EXPECT_EQ(at(32, 32), (Pixel{255, 255, 255, 255}));
    actions->advance(0.5f, 0.5f);
    frame();
    const Pixel half = at(32, 32);
    // Half of white over black is 255 * 0.5, about 128; the tolerance of 3 takes up rounding. The
    // loop compares the three colour channels, not alpha.
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(half[channel], 128, 3) << channel;
    actions->advance(0.5f, 0.5f);
    frame();
    EXPECT_EQ(at(32, 32), (Pixel{0, 0, 0, 255}));
}

TEST_F(NodeActionsGL, SetTextureAndSetFrameChangeALiveSpriteAndLeaveAGoneOneAlone)
{
    Node* node = load(R"(<node name="sign" layer="main"><SpriteRenderer texture="white" size="8 8"/></node>)");
    auto* sprite = node->getComponent<SpriteRenderer>();
    // Copied before the sprite is removed, so that the second sequence and the lookup after it do
    // not use the dead pointer.
    const PoolHandle handle = sprite->handle;
    actions->runSequence({new Actions::SetTexture(handle, Symbolize("grid2x2")), new Actions::SetFrame(handle, 3)});
    actions->advance(0.1f, 0.1f);
    EXPECT_STREQ(sprite->texture().c_str(), "grid2x2");
    EXPECT_EQ(sprite->frame(), 3u);

    actions->runSequence({new Actions::SetTexture(handle, Symbolize("white")), new Actions::SetFrame(handle, 1)});
    // Removed after the actions are made and before they run: both find no sprite through the
    // handle and still end.
    node->removeComponent(sprite, true);
    actions->advance(0.1f, 0.1f);
    EXPECT_EQ(resolveComponent<SpriteRenderer>(handle), nullptr);
    EXPECT_EQ(actions->numActions(), 0u);
}

} // namespace KRN::Test
