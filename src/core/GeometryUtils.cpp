#include "core/GeometryUtils.h"

#include "core/Node.h"

#include <cmath>

namespace KRN {

// The meeting time t solves |T - S + V t| = |W| t, i.e. a t^2 + b t + c = 0
// with a = |V|^2 - |W|^2, b = 2 (T - S).V, c = |T - S|^2. We want the root
// (-b - sqrt(D)) / (2a), but write it as 2c / (sqrt(D) - b): the same value,
// without the division by a, so nearly equal speeds do not lose the answer
// to cancellation. Exactly equal speeds (a = 0) have no such root: the
// answer is the target's position, as for any target that cannot be met.
V2f GeometryUtils::predictIntersection(V2f origin, V2f chaserVelocity, V2f targetPosition, V2f targetVelocity,
                                       float rangeFactor)
{
    V2f toTarget = targetPosition - origin;
    float a = glm::dot(targetVelocity, targetVelocity) - glm::dot(chaserVelocity, chaserVelocity);
    float b = 2.0f * glm::dot(toTarget, targetVelocity);
    float c = glm::dot(toTarget, toTarget);
    float d = b * b - 4.0f * a * c;
    if (!(d > 0.0f) || a == 0.0f)
        return targetPosition;
    float denominator = std::sqrt(d) - b;
    if (!(denominator > 0.0f))
        return targetPosition; // the target keeps its distance or gets away
    float t = 2.0f * c / denominator;
    if (!(t > 0.0f) || !std::isfinite(t))
        return targetPosition;

    V2f p = targetPosition + targetVelocity * t;
    float limit = rangeFactor * std::sqrt(c);
    V2f fromOrigin = p - origin;
    float distance = glm::length(fromOrigin);
    if (distance > limit)
        p = origin + fromOrigin * (limit / distance);
    return p;
}

Node* GeometryUtils::getClosestNode(Node* node, const std::vector<Node*>& nodes)
{
    if (!node)
        return nullptr;
    const V2f from = node->worldPosition();
    Node* closest = nullptr;
    float best = 0.0f;
    for (Node* candidate : nodes) {
        if (!candidate)
            continue;
        const V2f d = candidate->worldPosition() - from;
        const float squared = glm::dot(d, d);
        if (!closest || squared < best) {
            closest = candidate;
            best = squared;
        }
    }
    return closest;
}

} // namespace KRN
