/*
 * Holds the keyframe data of animations, and for bundles an index of their sub-animations, without
 * playing either. A start-up hook registers the type enum, the animator class names and the
 * editable keyframe properties. A definition is copied into working fields that can then be
 * edited, while a separate copy keeps the values as they were given. The index stores plain
 * pointers, so a sub-animation has to be removed before it is destroyed, or all of them taken out
 * together.
 */
#include "graphics/Animation.h"

#include "base/Initializer.h"
#include "core/Enum.h"
#include "core/PropertyRegistrar.h"
#include "utils/StringUtils.h"

#include <algorithm>
#include <cmath>

namespace KRN {

namespace {

// The constant exists for its initialiser, which adds the hook during static initialisation.
const bool g_AnimationHooked = [] {
    Initializer::AddStartupHook(&Animation::preMain);
    return true;
}();

// Indexed by the Type value, so the order must follow the enum, with "Any" last.
constexpr const char* TypeLabels[] = {"Transformation", "Physics", "Sprite", "Property", "Any"};

void registerKeyframeProperties()
{
    using Keyframe = Animation::Keyframe;
    PropertyManager* properties = Singleton<PropertyManager>::instance();
    // One property stands for the whole set: once it is present, a repeated call registers nothing
    // twice.
    if (properties->get("Animation::Keyframe", "maxTorqueFactor"))
        return;
    // The inspector's defaults; files start from the default keyframes.
    PropertyRegistrar<Keyframe> p("Animation::Keyframe");
    p.member("maxTorqueFactor", &Keyframe::maxTorqueFactor, 15.0f, "precision=5 ");
    p.member("maxVelocityFactor", &Keyframe::maxVelocityFactor, 15.0f);
    p.member("accelerationFactor", &Keyframe::accelerationFactor, 15.0f);
    p.member("target", &Keyframe::target, 15.0f);
    p.member("texture", &Keyframe::texture, FixedSymbol());
    p.member("propertyPath", &Keyframe::propertyPath, FixedSymbol());
    p.member("propertyValue", &Keyframe::propertyValue, FixedSymbol());
    p.member("frame", &Keyframe::frame, int16_t(0));
    p.member("useBlendColor", &Keyframe::useBlendColor, false);
    p.rw<PropertyType::Color4f>("blendColor", &Keyframe::blendColor, &Keyframe::setBlendColor, V4f(1.0f));
    p.member("position", &Keyframe::position, V2f(0.0f));
    p.member("scale", &Keyframe::scale, V2f(0.0f));
    p.member("shear", &Keyframe::shear, V2f(0.0f));
    p.member("rotation", &Keyframe::rotation, 0.0f);
    p.member("event", &Keyframe::event, Symbol());
}

} // namespace

std::array<FixedSymbol, Animation::KindCount> Animation::typeClass;

// All kinds start from the same values, those of the Keyframe member initialisers.
const std::array<Animation::Keyframe, Animation::KindCount> Animation::defaultKeyframe{};

const Animation::Keyframe& Animation::defaultKeyframeOf(Type type)
{
    // "Any" (4) maps to physics (1). Other values outside 0 to 3 fall back to slot 0, negative
    // ones too, since they turn into large unsigned numbers.
    const unsigned kind = type == Any ? unsigned(Physics) : unsigned(type);
    return defaultKeyframe[kind < KindCount ? kind : 0];
}

const char* Animation::typeLabel(Type type)
{
    return unsigned(type) <= unsigned(Any) ? TypeLabels[type] : TypeLabels[Transformation];
}

void Animation::preMain()
{
    Enum* e = Enum::getOrCreate("AnimationType", EnumId);
    for (int32_t t = Transformation; t <= Any; ++t)
        e->add(TypeLabels[t], uint64_t(t));
    // Listed in the order of the Type values, as the array is indexed by kind; "Any" has no slot.
    typeClass = {FixedSymbolize("TransformationAnimator"), FixedSymbolize("PhysicsAnimator"),
                 FixedSymbolize("SpriteAnimator"), FixedSymbolize("PropertyAnimator")};
    registerKeyframeProperties();
}

V4f Animation::Keyframe::blendColor() const
{
    return V4f(blendColorBytes[0], blendColorBytes[1], blendColorBytes[2], blendColorBytes[3]) / 255.0f;
}

void Animation::Keyframe::setBlendColor(V4f color)
{
    for (int i = 0; i < 4; ++i) {
        // std::round halves away from zero; out-of-range values stop at the byte's ends.
        const float scaled = std::round(color[i] * 255.0f);
        // NaN is replaced first because clamp would pass it through and its conversion to a byte
        // is undefined. For example, 0.5 gives 127.5 and is stored as 128, while 1.2 gives 306 and
        // is stored as 255.
        blendColorBytes[size_t(i)] = uint8_t(std::clamp(std::isnan(scaled) ? 0.0f : scaled, 0.0f, 255.0f));
    }
}

Animation::Def::Def() : lastState(FixedSymbolize("any")) {}

bool Animation::ByText::operator()(FixedSymbol a, FixedSymbol b) const
{
    return StringUtils::Comparitor()(a.ptr(), b.ptr());
}

Animation::Animation() = default;
Animation::~Animation() = default;

void Animation::fromDef(const Def* def)
{
    if (!def)
        return;
    m_type = def->type;
    m_loopAt = def->loopAt;
    m_frameRate = def->frameRate;
    m_keyframes = def->keyframes;
    m_lastState = def->lastState;
    m_state = def->state;
    m_nodeName = def->nodeName;
    m_animatorName = def->animatorName;
    m_bundle = def->bundle;
    // A full copy, so later edits to the keyframes or the loop point do not show in def(). It is
    // built before the old one is released, so passing the animation's own def() works.
    m_def = std::make_unique<Def>(*def);
}

void Animation::addKeyframeAt(unsigned position, unsigned index)
{
    position = std::min(position, keyframeCount());
    // Copied by value, since the insertion may move the vector's storage. With three keyframes,
    // position 9 becomes 3 and copies the one at 2. The frame index is taken as given and not
    // checked against its neighbours.
    Keyframe added = m_keyframes.empty() ? defaultKeyframeOf(m_type) : m_keyframes[position ? position - 1 : 0];
    added.index = int32_t(index);
    m_keyframes.insert(m_keyframes.begin() + position, added);
}

void Animation::removeKeyframeAt(unsigned position)
{
    if (position < keyframeCount())
        m_keyframes.erase(m_keyframes.begin() + position);
}

// Both sides are widened to signed 64 bits; compared with an unsigned size, -1 would become a huge
// number and fail. With three keyframes, 2 passes and 3 does not.
bool Animation::validateLoopSettings() const { return int64_t(m_loopAt) < int64_t(m_keyframes.size()); }

bool Animation::addToIndex(Animation* sub)
{
    if (!sub || unsigned(sub->type()) >= KindCount)
        return false;
    KindLists& kinds = m_index[sub->state()][sub->nodeName()];
    // A new entry has no lists yet; all four are made at once so that the type can index them
    // directly.
    if (kinds.size() < KindCount)
        kinds.resize(KindCount);
    kinds[size_t(sub->type())].push_back(sub);
    return true;
}

void Animation::removeFromIndex(const Animation* sub)
{
    // Searches every list instead of using the sub-animation's state and node name, so it is found
    // even if those changed after it was added. Only the pointer is compared, and emptied lists
    // stay.
    for (auto& state : m_index)
        for (auto& node : state.second)
            for (auto& list : node.second)
                list.erase(std::remove(list.begin(), list.end(), sub), list.end());
    m_unindexed.erase(std::remove(m_unindexed.begin(), m_unindexed.end(), sub), m_unindexed.end());
}

std::vector<Animation*> Animation::takeSubAnimations()
{
    std::vector<Animation*> subs;
    for (const auto& state : m_index)
        for (const auto& node : state.second)
            for (const auto& list : node.second)
                subs.insert(subs.end(), list.begin(), list.end());
    subs.insert(subs.end(), m_unindexed.begin(), m_unindexed.end());
    // One entry per animation, even if a caller appended it twice.
    std::sort(subs.begin(), subs.end());
    subs.erase(std::unique(subs.begin(), subs.end()), subs.end());
    m_index.clear();
    m_unindexed.clear();
    return subs;
}

} // namespace KRN
