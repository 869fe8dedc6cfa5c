/*
 * Moves the owner by the set offset or a random part of it; the event does so only while the
 * component is active, the callback in either state.
 */
#include "components/spatial/Displace.h"

#include "components/spatial/MotionSupport.h"
#include "math/Math.h"

namespace KRN {

KRN_REGISTER_COMPONENT(Displace)

void Displace::declareProperties(ComponentProperties<Displace>& p)
{
    p.field("offset", &Displace::m_offset, &Def::offset);
    p.field("random", &Displace::m_random, &Def::random);
    p.callback("displace", &Displace::displace).unsaved();
}

void Displace::onEvent(void*)
{
    if (active())
        displace();
}

void Displace::displace()
{
    Node* node = owner();
    if (!node)
        return;
    V2f d = m_offset;
    if (m_random) {
        // In this order: x first, then y.
        d.x *= Math<float>::Random(1.0f) - 0.5f;
        // With an offset of 20 and a draw of 0.75 the shift is 5.
        d.y *= Math<float>::Random(1.0f) - 0.5f;
    }
    Motion::placeNode(node, node->position() + d);
}

} // namespace KRN
