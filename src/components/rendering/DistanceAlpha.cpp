/*
 * Maps the distance between two nodes to an alpha and writes it to the collected renderers in each
 * update. The target is kept as a name and as a handle: findTarget() turns the name into the
 * handle, and update() resolves the handle again each time, so no node pointer is held between
 * frames.
 */
#include "components/rendering/DistanceAlpha.h"

#include "components/rendering/RenderBase2D.h"
#include "core/Node.h"

#include <algorithm>
#include <cmath>

namespace KRN {

KRN_REGISTER_COMPONENT(DistanceAlpha)

void DistanceAlpha::declareProperties(ComponentProperties<DistanceAlpha>& p)
{
    p.field("radius", &DistanceAlpha::m_radius, &Def::radius);
    p.field("deadZoneFactor", &DistanceAlpha::m_deadZoneFactor, &Def::deadZoneFactor, "min=0.0 max=1.0");
    p.field("fallOffFactor", &DistanceAlpha::m_fallOffFactor, &Def::fallOffFactor);
    p.field("from", &DistanceAlpha::m_from, &Def::from);
    p.field("to", &DistanceAlpha::m_to, &Def::to);
    p.accessor<PropertyType::Name>("target", &DistanceAlpha::target, &DistanceAlpha::setTarget, &Def::target);
}

void DistanceAlpha::init(void* data, InitStage::Enum stage)
{
    Show::init(data, stage);
    if (stage == InitStage::Allocated) {
        const Def defaults;
        m_radius = defaults.radius;
        m_deadZoneFactor = defaults.deadZoneFactor;
        m_fallOffFactor = defaults.fallOffFactor;
        m_from = defaults.from;
        m_to = defaults.to;
        m_target = defaults.target;
        m_targetNode = PoolHandle();
    } else if (stage == InitStage::LevelStarted) {
        findTarget();
    }
}

void DistanceAlpha::setTarget(Symbol name)
{
    m_target = name;
    // Earlier than this only the name is stored, and the lookup at LevelStarted picks it up.
    if (initStage() >= InitStage::SceneLoaded)
        findTarget();
}

void DistanceAlpha::findTarget()
{
    // An empty or unknown name gives a null handle, with which update() changes nothing.
    Node* node = m_target.empty() ? nullptr : Node::find(m_target);
    m_targetNode = node ? node->handle : PoolHandle();
}

Node* DistanceAlpha::targetNode() const { return m_targetNode.isNull() ? nullptr : Node::get(m_targetNode); }

void DistanceAlpha::update(UpdateStage::Enum)
{
    Node* target = targetNode();
    Node* node = owner();
    if (!target || !node)
        return;
    const float d = glm::distance(target->pivotWorldPosition(), node->pivotWorldPosition());
    const float R = m_radius;
    const float D = m_deadZoneFactor * R;
    // With radius 20 and factor 0.3, D is 6, so a distance of 13 gives (13 - 20) / (6 - 20) = 0.5.
    // Equal D and R would divide by zero, so k is then 1 at every distance.
    const float k = D == R ? 1.0f : std::clamp((d - R) / (D - R), 0.0f, 1.0f);
    // An exponent of 2 turns 0.5 into 0.25, and 0 gives 1 even at the radius. With -1, 0.5 becomes
    // 2, which the next check rejects.
    const float v = std::pow(k, m_fallOffFactor);
    // Above 1 (a negative exponent at the radius) or NaN: left as it is.
    if (!(v <= 1.0f))
        return;
    const float alpha = m_from + (m_to - m_from) * std::clamp(v, 0.0f, 1.0f);
    for (RenderBase2D* renderer : renderers())
        renderer->setAlpha(alpha);
}

} // namespace KRN
