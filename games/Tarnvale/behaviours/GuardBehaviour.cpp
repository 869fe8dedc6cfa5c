/*
 * Works out a navigation target each tick from bearings around the leader. Bearings are unit
 * vectors pointing at the leader, so a place on the circle is the leader's position minus radius
 * times a bearing. The bird's own bearing is the default, the player rule may replace it, and the
 * spacing from team mates is tried only when the player rule chose nothing. The result goes to
 * setTarget, and the base class is left to use it.
 */
#include "Tarnvale/behaviours/GuardBehaviour.h"

#include "Tarnvale/GameUtils.h"
#include "Tarnvale/behaviours/BehaviourSupport.h"
#include "Tarnvale/creatures/bird/MagpieObserver.h"
#include "core/Node.h"

#include <cmath>

namespace KorrinGames {

KRN_REGISTER_COMPONENT(GuardBehaviour)

namespace {

// Lengths up to this count as zero, since they give no usable direction.
constexpr float guardEpsilon = 1.1920929e-7f;

float guardLength(KRN::V2f a) { return std::sqrt(a.x * a.x + a.y * a.y); }

KRN::V2f guardUnit(KRN::V2f a)
{
    const float l = guardLength(a);
    return l > guardEpsilon ? KRN::V2f(a.x / l, a.y / l) : KRN::V2f(0.0f, 0.0f);
}

KRN::V2f guardTurned(KRN::V2f a, float degrees) { return behaviourTurned(a, degrees * 0.0174532924f); }

float guardSign(float x) { return x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f); }

// Degrees from a to b, counter-clockwise positive.
float guardOrientedAngle(KRN::V2f a, KRN::V2f b)
{
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos gives NaN.
    // Both inputs must have unit length.
    const float dot = std::fmax(-1.0f, std::fmin(1.0f, a.x * b.x + a.y * b.y));
    const float angle = std::acos(dot) * 57.2957764f;
    const KRN::V2f turned = guardTurned(a, angle);
    // acos loses the sign, so a is turned by the angle and compared with b. For a = (1, 0) and b =
    // (0, -1) the angle is 90, the turned vector is (0, 1), which misses b, and the result is -90.
    return std::fabs(turned.x - b.x) <= 0.01f && std::fabs(turned.y - b.y) <= 0.01f ? angle : -angle;
}

KRN::V2f guardPosition(const KRN::Node* node) { return const_cast<KRN::Node*>(node)->worldPosition(); }

} // namespace

void GuardBehaviour::declareProperties(KRN::ComponentProperties<GuardBehaviour>& p)
{
    p.field("radius", &GuardBehaviour::radius, &Def::radius);
    p.field("minAngleTeamMembers", &GuardBehaviour::minAngleTeamMembers, &Def::minAngleTeamMembers);
    p.field("minAnglePlayer", &GuardBehaviour::minAnglePlayer, &Def::minAnglePlayer);
}

void GuardBehaviour::init(void* data, KRN::InitStage::Enum stage)
{
    KRN::NavigateBehaviour::init(data, stage);
    if (stage == KRN::InitStage::Allocated) {
        radius = 30.0f;
        minAngleTeamMembers = 20.0f;
        minAnglePlayer = 60.0f;
        m_spread = 0.0f;
    }
}

MagpieObserver* GuardBehaviour::observer()
{
    MagpieObserver* o = owner() ? owner()->getComponent<MagpieObserver>() : nullptr;
    return hasNeeds({{"MagpieObserver", o != nullptr}}) ? o : nullptr;
}

void GuardBehaviour::onEnterState(void* payload)
{
    // Maps the uniform draw to degrees: 0.25 gives -10 and 0.75 gives 10. It is kept for the whole
    // state so the bird's place does not jitter.
    m_spread = float(-20.0 + 40.0 * behaviourUniform());
    KRN::NavigateBehaviour::onEnterState(payload);
}

void GuardBehaviour::update(KRN::UpdateStage::Enum)
{
    MagpieObserver* own = observer();
    MagpieObserver* leader = own ? own->closestMember() : nullptr;
    if (!leader || leader == own)
        return;
    const KRN::V2f L = guardPosition(leader->owner()), O = guardPosition(owner());
    const KRN::V2f u = guardUnit(L - O);
    // With the leader at (0, 0), the bird at (10, 0) and radius 30, u is (-1, 0) and T is (30, 0),
    // on the bird's own side.
    KRN::V2f T = L - radius * u;
    bool chosen = false;
    if (const KRN::Node* player = own->seenPlayer()) {
        const KRN::V2f P = guardPosition(player);
        if (guardLength(L - P) > guardEpsilon) {
            const KRN::V2f v = guardUnit(L - P);
            const float a = guardOrientedAngle(v, u);
            if (GameUtils::hasShard(player)) {
                T = L - radius * guardTurned(v, m_spread);
                chosen = true;
            } else if (std::fabs(a) < minAnglePlayer) {
                // The angle runs from the player's bearing to the bird's, so its sign keeps the
                // bird on its side: at 25 degrees with a minimum of 60 it is sent to 60, at -25 to
                // -60.
                T = L - radius * guardTurned(v, guardSign(a) * minAnglePlayer);
                chosen = true;
            }
        }
    }
    if (!chosen)
        for (const MagpieObserver* mate : own->members()) {
            if (mate == own)
                continue;
            const KRN::V2f M = guardPosition(mate->owner());
            // This also skips the leader if it is among the members, as its distance to itself is
            // zero.
            if (guardLength(L - M) <= guardEpsilon)
                continue;
            const KRN::V2f w = guardUnit(L - M);
            const float a = guardOrientedAngle(w, u);
            if (std::fabs(a) < minAngleTeamMembers) {
                T = L - radius * guardTurned(w, guardSign(a) * minAngleTeamMembers);
                // The first mate that is too close decides, so the order of members() matters and
                // later mates are not checked.
                break;
            }
        }
    setTarget(T);
}

} // namespace KorrinGames
