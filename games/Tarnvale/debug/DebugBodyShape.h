#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"

class b2Fixture;

namespace KorrinGames {

// Gives the body on its node one Box2D shape, a box of `size` or, with a
// radius above 0, a circle, both centred on the node: a stand-in so the demo
// level's bodies collide until fixtures are built from paths. The fixture is
// made at Created (before the body's model gets its collision group) and
// belongs to every category with every mask, in no group.
class DebugBodyShape : public KRN::Component {
    KRN_COMPONENT(DebugBodyShape, KRN::Component, 0)
public:
    struct Def : KRN::Component::Def {
        KRN::V2f size{1.0f, 1.0f}; // world units
        float radius = 0.0f;       // world units; above 0 makes a circle
        float density = 1.0f;
        float friction = 0.5f;
        float restitution = 0.0f;
    };

    static void declareProperties(KRN::ComponentProperties<DebugBodyShape>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    // Destroys the fixture when its body is still there.
    void deInit() override;

    b2Fixture* fixture() const;

    KRN::V2f size{1.0f, 1.0f};
    float radius = 0.0f;
    float density = 1.0f;
    float friction = 0.5f;
    float restitution = 0.0f;

private:
    KRN::PoolHandle m_body;
    b2Fixture* m_fixture = nullptr; // compared, never followed, once the body may be gone
};

} // namespace KorrinGames
