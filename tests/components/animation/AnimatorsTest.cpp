// What keyframes of each kind do: transformations, sprite changes and
// property writes with events.
#include "components/animation/AnimationFixture.h"
#include "components/animation/PropertyAnimator.h"
#include "components/animation/SpriteAnimator.h"
#include "components/animation/TransformationAnimator.h"

#include "componentsystem/ComponentClass.h"
#include "components/rendering/SpriteRenderer.h"
#include "core/NodeServices.h"

#include <cmath>
#include <vector>

using namespace KRN;
using namespace KRN::Test;

namespace {

// A sprite stand-in: the sprite access below records what animators do to it.
class AnimTestSprite : public Component {
    KRN_COMPONENT(AnimTestSprite, Component, 0)
public:
    struct Def : Component::Def {};
    bool visible = true;
    Symbol texture;
    u32 frame = 0;
    V4f colour{1.0f, 1.0f, 1.0f, 1.0f};
    // The counters tell a repeated write of the same value from no write at all, which the values
    // themselves cannot show.
    int textureWrites = 0;
    int frameWrites = 0;
    int visibleWrites = 0;
};
// Registration lets the tests create the component from an XML element of this name.
KRN_REGISTER_COMPONENT(AnimTestSprite)

// A target for property keyframes: a value and a callback.
class AnimTestTarget : public Component {
    KRN_COMPONENT(AnimTestTarget, Component, 0)
public:
    struct Def : Component::Def {
        float value = 0.0f;
    };
    static void declareProperties(ComponentProperties<AnimTestTarget>& p)
    {
        // Ties the live member to its Def counterpart under the name that property paths use, as
        // in ":AnimTestTarget/value".
        p.field("value", &AnimTestTarget::value, &Def::value);
        // A callback holds no value, so it is left out of saving and Def has no member for it.
        p.callback("poke", &AnimTestTarget::poke).unsaved();
    }
    void poke() { ++pokes; }
    float value = 0.0f;
    int pokes = 0;
};
KRN_REGISTER_COMPONENT(AnimTestTarget)

AnimTestSprite* asSprite(Component* c) { return static_cast<AnimTestSprite*>(c); }
// The getters of the sprite access receive a const component, hence this second overload. Neither
// cast checks the type, so the component must really be an AnimTestSprite.
const AnimTestSprite* asSprite(const Component* c) { return static_cast<const AnimTestSprite*>(c); }

// Swaps the program-wide sprite access for one that works on AnimTestSprite during each test, and
// puts the old one back afterwards.
class AnimatorsTest : public AnimationFixture {
protected:
    void SetUp() override
    {
        AnimationFixture::SetUp();
        // The copy must be taken before the assignments below, since they write through a
        // reference into the shared access itself.
        saved = NodeServices::spriteAccess();
        NodeServices::SpriteAccess& a = NodeServices::spriteAccess();
        a.className = "AnimTestSprite";
        a.visible = [](const Component* c) { return asSprite(c)->visible; };
        a.setVisible = [](Component* c, bool v) {
            asSprite(c)->visible = v;
            ++asSprite(c)->visibleWrites;
        };
        a.setBlendColor = [](Component* c, V4f colour) { asSprite(c)->colour = colour; };
        a.texture = [](const Component* c) { return asSprite(c)->texture; };
        a.setTexture = [](Component* c, Symbol name) {
            asSprite(c)->texture = name;
            ++asSprite(c)->textureWrites;
        };
        a.frame = [](const Component* c) { return asSprite(c)->frame; };
        a.setFrame = [](Component* c, u32 frame) {
            asSprite(c)->frame = frame;
            ++asSprite(c)->frameWrites;
        };
    }
    void TearDown() override
    {
        // Without this, later tests in the same process would still be sent to AnimTestSprite.
        NodeServices::spriteAccess() = saved;
        AnimationFixture::TearDown();
    }

    // A frame of -1 leaves the sprite's frame alone, and a null texture leaves its texture alone.
    // Visibility has no such neutral value, so each sprite keyframe sets it.
    static Animation::Keyframe spriteKey(int index, int16_t frame, const char* texture = nullptr, bool visible = true)
    {
        Animation::Keyframe k = key(Animation::Sprite, index);
        k.frame = frame;
        k.visible = visible;
        if (texture)
            k.texture = FixedSymbolize(texture);
        return k;
    }
    // Arguments left null keep the default of the keyframe, so a null path gives a keyframe that
    // only takes up a place in time.
    static Animation::Keyframe property(int index, const char* path, const char* value = nullptr,
                                        const char* event = nullptr)
    {
        Animation::Keyframe k = key(Animation::Property, index);
        if (path)
            k.propertyPath = FixedSymbolize(path);
        if (value)
            k.propertyValue = FixedSymbolize(value);
        if (event)
            k.event = Symbolize(event);
        return k;
    }

    // A full copy, not a reference, so changes to the shared access during a test do not reach it.
    // One test installs it again to work with the real SpriteRenderer.
    NodeServices::SpriteAccess saved;
};

TEST_F(AnimatorsTest, RotationsBlendTheShortWayAndTheLastKeyframeLandsExactly)
{
    Node* node = load(R"(<node name="n"><TransformationAnimator /></node>)");
    auto* animator = node->getComponent<TransformationAnimator>();
    Animation::Keyframe first = move(0, V2f(0.0f, 0.0f), 3.0f);
    first.scale = V2f(1.0f, 2.0f);
    Animation::Keyframe last = move(10, V2f(4.0f, -2.0f), -3.0f);
    last.scale = V2f(3.0f, 4.0f);
    last.shear = V2f(0.5f, 0.0f);
    animator->playAnimation(animation("turn", Animation::Transformation, {first, last}));
    // At 30 frames a second this is frame 5, halfway between the keyframes at 0 and 10. Each value
    // below is therefore the mean of its two ends, such as a scale of (1 + 3) / 2 = 2 in x.
    frame(5.0 / 30.0);
    // Through pi, not through zero: 3.0 + (2 pi - 6) / 2.
    EXPECT_NEAR(node->rotation(), 3.0f + (2.0f * 3.14159265f - 6.0f) / 2.0f, 1e-4f);
    expectNear(node->scale(), V2f(2.0f, 3.0f));
    expectNear(node->shear(), V2f(0.25f, 0.0f));
    expectNear(node->position(), V2f(2.0f, -1.0f));
    frame(1.0);
    // One second is frame 30, well past the end. The comparison is exact because the last
    // keyframe's own values must be taken over: -3.0, not the equal angle of about 3.283 that the
    // short way leads to.
    EXPECT_EQ(node->rotation(), -3.0f);
    EXPECT_EQ(node->position(), V2f(4.0f, -2.0f));
    EXPECT_EQ(node->scale(), V2f(3.0f, 4.0f));
    EXPECT_EQ(node->shear(), V2f(0.5f, 0.0f));
}

TEST_F(AnimatorsTest, KeyframePositionsPlaceThePivot)
{
    // The turned and scaled parent makes a difference between its space and the world show up. The
    // root below covers the case without a parent.
    Node* parent = load(R"(<node name="p" position="100 50" rotation="0.5" scale="2 2">
                             <node name="c" pivot="10 0"><TransformationAnimator /></node></node>)");
    Node* root = load(R"(<node name="r" pivot="10 0"><TransformationAnimator /></node>)");
    Animation* still = animation("still", Animation::Transformation, {move(0, V2f(0.0f, 0.0f), 0.3f)});
    for (Node* node : {parent->getChildByPath("c"), root}) {
        SCOPED_TRACE(node->name().c_str());
        // No frame follows, so starting the animation must itself apply the keyframe at index 0.
        node->getComponent<TransformationAnimator>()->playAnimation(still);
        const V2f pivot = node->pivotWorldPosition();
        // The keyframe position is in the parent's space, so the pivot is brought back there
        // first. A root has no parent and its world position is used as it is.
        expectNear(node->parent() ? node->parent()->globalToLocal(pivot) : pivot, V2f(0.0f, 0.0f));
        // The pivot lies 10 units from the node's origin. With a turn of 0.3 the root must sit
        // near (-9.55, -2.96) for its pivot to reach zero.
        EXPECT_NE(node->position(), V2f(0.0f, 0.0f));
    }
}

TEST_F(AnimatorsTest, TheSnapshotHoldsThePivotInTheParentsSpace)
{
    Node* parent = load(R"(<node name="p" position="10 0"><node name="c" position="1 2" pivot="3 0" rotation="0.25">
                             <TransformationAnimator /></node></node>)");
    Node* node = parent->getChildByPath("c");
    auto* animator = node->getComponent<TransformationAnimator>();
    Animation::Keyframe k;
    animator->takeSnapshot(&k);
    // The pivot offset (3, 0) turned by 0.25 is about (2.907, 0.742), which added to (1, 2) gives
    // (3.907, 2.742). A world position would be 10 larger in x because of the parent.
    expectNear(k.position, V2f(1.0f + 3.0f * std::cos(0.25f), 2.0f + 3.0f * std::sin(0.25f)));
    EXPECT_EQ(k.rotation, 0.25f);
    // Blending from that snapshot starts exactly where the node is.
    animator->playAnimation(animation("late", Animation::Transformation, {move(30, V2f(0.0f, 0.0f))}));
    // The only keyframe is at frame 30 and the clock is still at 0, so none of the blend has
    // happened yet.
    expectNear(node->position(), V2f(1.0f, 2.0f));
}

TEST_F(AnimatorsTest, SpriteKeyframesChangeWhatTheySetWhenTheyBecomeCurrent)
{
    Node* node = load(R"(<node name="n"><AnimTestSprite /><SpriteAnimator /></node>)");
    auto* sprite = node->getComponent<AnimTestSprite>();
    auto* animator = node->getComponent<SpriteAnimator>();
    ASSERT_EQ(animator->renderer(), sprite);

    // Index 15 at 30 frames a second falls at 0.5 seconds, and index 30 at 1.0.
    Animation::Keyframe hidden = spriteKey(15, -1, nullptr, false);
    Animation::Keyframe shown = spriteKey(30, 4, "birdAtlas");
    // The keyframe at 60 keeps the animation running past 1.0 seconds, so the one at 30 is tested
    // as a middle keyframe and not as the last.
    animator->playAnimation(animation("blink", Animation::Sprite, {hidden, shown, spriteKey(60, 5)}));
    frame(0.25, UpdateStage::FrameAnimate);
    EXPECT_EQ(sprite->visibleWrites, 0); // nothing before the first keyframe
    EXPECT_TRUE(sprite->visible);

    frame(0.5, UpdateStage::FrameAnimate);
    EXPECT_FALSE(sprite->visible); // frame -1 and no texture: only the visibility
    EXPECT_EQ(sprite->textureWrites, 0);
    EXPECT_EQ(sprite->frameWrites, 0);
    // Frame 18 still belongs to the keyframe at 15, so this second update must not write the
    // visibility again.
    frame(0.6, UpdateStage::FrameAnimate);
    EXPECT_EQ(sprite->visibleWrites, 1);

    frame(1.0, UpdateStage::FrameAnimate);
    EXPECT_TRUE(sprite->visible);
    EXPECT_STREQ(sprite->texture.c_str(), "birdAtlas");
    // Frame numbers are not blended towards the 5 of the next keyframe.
    EXPECT_EQ(sprite->frame, 4u);
}

TEST_F(AnimatorsTest, SpriteColoursBlendOnlyFromAKeyframeThatUsesThem)
{
    Node* node = load(R"(<node name="n"><AnimTestSprite /><SpriteAnimator /></node>)");
    auto* sprite = node->getComponent<AnimTestSprite>();
    Animation::Keyframe red = spriteKey(0, -1);
    red.useBlendColor = true;
    red.blendColorBytes = {255, 0, 0, 255};
    Animation::Keyframe blue = spriteKey(10, -1);
    // useBlendColor is not set here, yet the colour still serves as the target of the blend that
    // starts at red.
    blue.blendColorBytes = {0, 0, 255, 51};
    Animation::Keyframe plain = spriteKey(20, -1);
    plain.blendColorBytes = {0, 255, 0, 255};
    node->getComponent<SpriteAnimator>()->playAnimation(animation("tint", Animation::Sprite, {red, blue, plain, spriteKey(30, -1)}));
    frame(5.0 / 30.0, UpdateStage::FrameAnimate);
    EXPECT_NEAR(sprite->colour.r, 0.5f, 1e-4f);
    EXPECT_NEAR(sprite->colour.b, 0.5f, 1e-4f);
    // The alpha byte 51 is 0.2 of 255, so halfway from 1.0 it gives (1.0 + 0.2) / 2 = 0.6.
    EXPECT_NEAR(sprite->colour.a, 0.6f, 1e-4f);
    // This is the halfway mix from frame 5. It must stay as it is at frame 15, neither jumping to
    // blue nor moving towards plain.
    const V4f before = sprite->colour;
    frame(15.0 / 30.0, UpdateStage::FrameAnimate); // "blue" does not use its colour
    EXPECT_EQ(sprite->colour, before);
}

TEST_F(AnimatorsTest, ASpriteAnimatorWithoutItsRendererDoesNothing)
{
    Node* node = load(R"(<node name="n"><SpriteAnimator /><AnimTestSprite /></node>)");
    auto* sprite = node->getComponent<AnimTestSprite>();
    auto* animator = node->getComponent<SpriteAnimator>();
    // One missing function is enough for the animator to report no renderer, even though the class
    // name and the other functions are still set. TearDown restores the whole access.
    NodeServices::spriteAccess().setFrame = nullptr; // no access installed
    EXPECT_EQ(animator->renderer(), nullptr);
    // The first keyframe would hide the sprite if it were applied, so the checks below can notice
    // any write of the visibility.
    animator->playAnimation(animation("a", Animation::Sprite, {spriteKey(0, 3, "t", false), spriteKey(10, 4)}));
    frame(0.1, UpdateStage::FrameAnimate);
    EXPECT_TRUE(sprite->visible);
    EXPECT_EQ(sprite->visibleWrites, 0);

    Node* bare = load(R"(<node name="b"><SpriteAnimator /></node>)");
    EXPECT_EQ(bare->getComponent<SpriteAnimator>()->renderer(), nullptr);
}

TEST_F(AnimatorsTest, ASpriteAnimatorLetsGoOfARendererReleasedLater)
{
    Node* node = load(R"(<node name="n"><AnimTestSprite /><SpriteAnimator /></node>)");
    auto* animator = node->getComponent<SpriteAnimator>();
    // Checked first, so that the null below means the renderer was let go and not that it was
    // never found.
    ASSERT_NE(animator->renderer(), nullptr);
    // Its handle still resolves until the slot is reused.
    node->removeComponent(node->getComponent<AnimTestSprite>(), true);
    // A handle that resolves is therefore not enough for renderer() to return the component.
    EXPECT_EQ(animator->renderer(), nullptr);
}

TEST_F(AnimatorsTest, TheSpriteRendererIsReachedThroughTheAccessItInstalls)
{
    NodeServices::spriteAccess() = saved; // the rendering components' own
    Node* node = load(R"(<node name="n"><SpriteRenderer /><SpriteAnimator /></node>)");
    auto* renderer = node->getComponent<SpriteRenderer>();
    Animation::Keyframe red = spriteKey(0, 1, nullptr, false);
    red.useBlendColor = true;
    red.blendColorBytes = {255, 0, 0, 255};
    node->getComponent<SpriteAnimator>()->playAnimation(animation("a", Animation::Sprite, {red, spriteKey(10, -1)}));
    // Read straight after the start, with no update in between, since the keyframe at 0 applies at
    // once.
    EXPECT_FALSE(renderer->visible());
    EXPECT_EQ(renderer->frame(), 1u);
    EXPECT_EQ(renderer->blendColor(), Color4f(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(renderer->savedBlendColor(), Color4f(1.0f, 1.0f, 1.0f, 1.0f)); // the live colour only
}

TEST_F(AnimatorsTest, PropertyKeyframesActOnceWhenTheyBecomeCurrent)
{
    Node* node = load(R"(<node name="n"><AnimTestTarget /><PropertyAnimator /></node>)");
    Node* other = load(R"(<node name="other"><AnimTestTarget name="second" /></node>)");
    auto* target = node->getComponent<AnimTestTarget>();
    auto* remote = other->getComponent<AnimTestTarget>();
    auto* animator = node->getComponent<PropertyAnimator>();
    Calls boom;
    boom.listen(node, "boom");

    // The paths cover a component on the animated node itself, a node that does not exist, a named
    // component on another root, and a property of the node.
    animator->playAnimation(animation("acts", Animation::Property,
                                      {property(0, ":AnimTestTarget/poke"),
                                       property(10, "nowhere:AnimTestTarget/value", "3", "boom"),
                                       property(20, ".other:AnimTestTarget(second)/value", "2.5"),
                                       property(30, "/position", "4 5"), property(40, ":AnimTestTarget/value", "1")}));
    // Both times, frames 1.5 and 3, lie in the span of the first keyframe, so the callback must
    // run once and not once per update.
    frame(0.05, UpdateStage::FrameAnimate);
    frame(0.1, UpdateStage::FrameAnimate);
    EXPECT_EQ(target->pokes, 1);

    frame(12.0 / 30.0, UpdateStage::FrameAnimate);
    frame(13.0 / 30.0, UpdateStage::FrameAnimate);
    EXPECT_EQ(boom.count, 1); // sent although the path names no node
    EXPECT_EQ(boom.last, animator);
    // The value "3" must not fall back to the target on the animated node when its path finds
    // nothing.
    EXPECT_EQ(target->value, 0.0f);

    frame(21.0 / 30.0, UpdateStage::FrameAnimate);
    EXPECT_EQ(remote->value, 2.5f);
    frame(31.0 / 30.0, UpdateStage::FrameAnimate);
    EXPECT_EQ(node->position(), V2f(4.0f, 5.0f));
    // Frame 60 is past the end at 40, and the last keyframe must still act.
    frame(2.0, UpdateStage::FrameAnimate);
    EXPECT_EQ(target->value, 1.0f);
    EXPECT_EQ(target->pokes, 1);
}

TEST_F(AnimatorsTest, KeyframesPassedWithinOneUpdateDoNotAct)
{
    Node* node = load(R"(<node name="n"><AnimTestTarget /><PropertyAnimator /></node>)");
    auto* target = node->getComponent<AnimTestTarget>();
    Calls boom;
    boom.listen(node, "boom");
    // The empty keyframe at 40 keeps the one at 20 from being the last, so it does not act merely
    // because the animation ended.
    node->getComponent<PropertyAnimator>()->playAnimation(
        animation("skip", Animation::Property,
                  {property(0, nullptr), property(10, ":AnimTestTarget/poke", nullptr, "boom"),
                   property(20, ":AnimTestTarget/value", "7"), property(40, nullptr)}));
    // The clock jumps from 0 to frame 25 in one update. The keyframe at 10 is passed over,
    // callback and event alike, and only the one at 20, now current, acts.
    frame(25.0 / 30.0, UpdateStage::FrameAnimate);
    EXPECT_EQ(boom.count, 0);
    EXPECT_EQ(target->pokes, 0);
    EXPECT_EQ(target->value, 7.0f);
}

} // namespace
