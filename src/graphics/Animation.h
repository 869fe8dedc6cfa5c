#pragma once

#include "base/Symbol.h"
#include "graphics/Resource.h"
#include "math/Types.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace KRN {

// A keyframe animation: keyframes of one kind (transformation, physics,
// sprite or property), a frame rate and a loop point; for the animations of
// a bundle also the state, previous state, node and animator it is meant
// for. Data only: the animators of the animation components play it.
//
// A bundle is an animation whose definition names a bundle file; its
// sub-animations are registered on their own under composite names and
// listed in the bundle's index by state, node name and kind.
class Animation : public Resource {
public:
    enum Type : int32_t { Transformation = 0, Physics = 1, Sprite = 2, Property = 3, Any = 4 };
    // The kinds that have keyframes of their own (and a slot in the index).
    static constexpr unsigned KindCount = 4;
    // The editor's frame rate.
    static constexpr float FRAMERATE = 30.0f;
    // Property type id of the enum "AnimationType".
    static constexpr int32_t EnumId = 65;

    // One keyframe. Every kind's fields are present; the animation's kind
    // decides which of them are read, written and played.
    struct Keyframe {
        int32_t index = 0; // frame at the animation's frame rate
        // Transformation
        V2f position{0.0f, 0.0f};
        V2f scale{1.0f, 1.0f};
        V2f shear{0.0f, 0.0f};
        float rotation = 0.0f;
        // Physics
        float target = 0.0f;
        float maxVelocityFactor = 1.0f;
        float maxTorqueFactor = 1.0f;
        float accelerationFactor = 1.0f;
        // Sprite ("useKeyColor" in files)
        FixedSymbol texture;
        int16_t frame = -1;
        bool visible = true;
        bool useBlendColor = false;
        std::array<uint8_t, 4> blendColorBytes{255, 255, 255, 255};
        // Property
        FixedSymbol propertyPath;
        FixedSymbol propertyValue;
        // Physics, sprite and property
        Symbol event;

        // The colour bytes divided by 255.
        V4f blendColor() const;
        // Each component times 255, rounded half away from zero, clamped to a byte.
        void setBlendColor(V4f color);
        void setTarget(float value) { target = value; }

        bool operator==(const Keyframe&) const = default;
    };

    struct Def : ResourceDef {
        Def();

        Type type = Transformation;
        int32_t loopAt = -1; // keyframe position playback loops to; -1: no loop
        float frameRate = 30.0f;
        FixedSymbol bundle;
        FixedSymbol state;
        FixedSymbol lastState; // "any"
        FixedSymbol nodeName;
        FixedSymbol animatorName;
        std::vector<Keyframe> keyframes;
        V2f childTransformationOffset{0.0f, 0.0f}; // read from files, never written
    };

    // Sub-animations of a bundle: by state, then node name, then kind (four
    // lists). Keyed by text, so a saved bundle lists them in a stable order.
    struct ByText {
        bool operator()(FixedSymbol a, FixedSymbol b) const;
    };
    using KindLists = std::vector<std::vector<Animation*>>;
    using NodeIndex = std::map<FixedSymbol, KindLists, ByText>;
    using BundleIndex = std::map<FixedSymbol, NodeIndex, ByText>;

    // Component class of the animator that plays each kind; filled at start-up.
    static std::array<FixedSymbol, KindCount> typeClass;
    // Where every keyframe read from a file starts, what new keyframes copy
    // and what the writer leaves out, per kind.
    static const std::array<Keyframe, KindCount> defaultKeyframe;
    // The default keyframe of a kind; "Any" reads and writes as physics.
    static const Keyframe& defaultKeyframeOf(Type type);
    // The label of a kind in "AnimationType".
    static const char* typeLabel(Type type);

    // Registers the enum "AnimationType", fills typeClass and registers the
    // keyframe properties of "Animation::Keyframe" for the editor.
    static void preMain();

    Animation();
    ~Animation() override;

    Def* def() const override { return m_def.get(); }
    // Copies the definition's fields and keyframes and keeps a copy of it.
    void fromDef(const Def* def);

    // Inserts a copy of the keyframe before `position` (of the first when
    // position is 0, of the kind's default when there is none) with the
    // given frame index; a position past the end appends.
    void addKeyframeAt(unsigned position, unsigned index);
    // Removes the keyframe at the position; nothing for a position past the end.
    void removeKeyframeAt(unsigned position);
    // True when loopAt is below the number of keyframes (so -1 is valid).
    bool validateLoopSettings() const;

    Type type() const { return m_type; }
    int32_t loopAt() const { return m_loopAt; }
    float frameRate() const { return m_frameRate; }
    FixedSymbol bundle() const { return m_bundle; }
    FixedSymbol state() const { return m_state; }
    FixedSymbol lastState() const { return m_lastState; }
    FixedSymbol nodeName() const { return m_nodeName; }
    FixedSymbol animatorName() const { return m_animatorName; }
    std::vector<Keyframe>& keyframes() { return m_keyframes; }
    const std::vector<Keyframe>& keyframes() const { return m_keyframes; }
    unsigned keyframeCount() const { return unsigned(m_keyframes.size()); }
    Keyframe& keyframe(unsigned position) { return m_keyframes.at(position); }

    void setType(Type type) { m_type = type; }
    void setLoopAt(int32_t loopAt) { m_loopAt = loopAt; }
    void setFrameRate(float frameRate) { m_frameRate = frameRate; }

    // A bundle's sub-animations; the animation controller adds to it.
    BundleIndex& index() { return m_index; }
    const BundleIndex& index() const { return m_index; }
    // Appends a sub-animation under its state, node name and kind (the kind
    // lists made on first use); false for a kind without a list ("Any").
    bool addToIndex(Animation* sub);
    // Takes a sub-animation out of the index (before it is destroyed).
    void removeFromIndex(const Animation* sub);
    // Sub-animations of a kind without an index list ("Any"): kept so that
    // they are saved and unloaded with the bundle.
    void addUnindexed(Animation* sub) { m_unindexed.push_back(sub); }
    const std::vector<Animation*>& unindexed() const { return m_unindexed; }
    // Empties the index and hands back every sub-animation it held.
    std::vector<Animation*> takeSubAnimations();

    // Set once an animation controller divided the physics targets by its
    // animationBaseScale: a shared animation is divided at most once while
    // it stays loaded.
    bool baseScaleApplied() const { return m_baseScaleApplied; }
    void setBaseScaleApplied(bool applied) { m_baseScaleApplied = applied; }

    // For a sub-animation: the name of the bundle it belongs to.
    FixedSymbol owner() const { return m_owner; }
    void setOwner(FixedSymbol bundleName) { m_owner = bundleName; }

private:
    Type m_type = Transformation;
    int32_t m_loopAt = -1;
    float m_frameRate = 30.0f;
    std::vector<Keyframe> m_keyframes;
    FixedSymbol m_lastState;
    FixedSymbol m_state;
    FixedSymbol m_nodeName;
    FixedSymbol m_animatorName;
    FixedSymbol m_bundle;
    BundleIndex m_index;
    std::vector<Animation*> m_unindexed;
    FixedSymbol m_owner;
    bool m_baseScaleApplied = false;
    std::unique_ptr<Def> m_def;
};

} // namespace KRN
