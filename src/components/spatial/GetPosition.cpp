#include "components/spatial/GetPosition.h"

#include "components/box2d/ControllerSupport.h"

namespace KRN {

KRN_REGISTER_COMPONENT(GetPosition)

void GetPosition::declareProperties(ComponentProperties<GetPosition>& p)
{
    p.ro("position", &GetPosition::position, "readonly=true");
    p.ro("positionX", &GetPosition::positionX, "readonly=true");
    p.ro("positionY", &GetPosition::positionY, "readonly=true");
}

void GetPosition::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated)
        m_body = PoolHandle();
    else if (stage == InitStage::Created)
        m_body = Controllers::bodyOf(owner());
}

V2f GetPosition::position() const
{
    // The shared lookup drops a released body; one taken off this node (or
    // moved to another) while it lives must not count either.
    if (Box2dBody* body = Controllers::body(m_body); body && body->owner() && body->owner() == owner())
        return body->position();
    return owner() ? owner()->position() : V2f(0.0f, 0.0f);
}

} // namespace KRN
