#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"

namespace KRN {

// Shows its node's position as read-only properties for property paths:
// the body's last physics pose when the node has a body, else the node's
// own position.
class GetPosition : public Component {
    KRN_COMPONENT(GetPosition, Component, 0)
public:
    static void declareProperties(ComponentProperties<GetPosition>& p);
    void init(void* data, InitStage::Enum stage) override;

    V2f position() const;
    float positionX() const { return position().x; }
    float positionY() const { return position().y; }

private:
    PoolHandle m_body;
};

} // namespace KRN
