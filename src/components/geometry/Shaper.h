#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"

namespace KRN {

namespace Shape {
// The enum "Shape", shared with the particle emitters.
enum Type : int32_t {
    Line = 0,
    Point = 1,
    Circle = 2,
    CircleSquare = 3,
    Square = 4,
    CircleRim = 5,
    Path = 6,
    PathShape = 7,
    Triangle = 8,
    Forcegrid = 9,
};
constexpr int32_t EnumId = 58;
} // namespace Shape

// Writes a parametric outline into the Path of its node (a generated one
// too) and sends "pathChanged": a line across `size`, an ellipse of
// `detail` points (at most 64), or, for every other shape, a square of
// side size.x. Triangle leaves the path empty. It writes at Created and
// whenever the shape is set; size and detail show at the next write.
class Shaper : public Component {
    KRN_COMPONENT(Shaper, Component, 0)
public:
    static constexpr u32 MaxDetail = 64;

    struct Def : Component::Def {
        Shape::Type shape = Shape::Square;
        V2f size{10.0f, 10.0f};
        u32 detail = 32; // points of the ellipse
    };

    static void declareProperties(ComponentProperties<Shaper>& p);
    void init(void* data, InitStage::Enum stage) override;

    Shape::Type shape() const { return m_shape; }
    void setShape(Shape::Type shape);
    void apply();

private:
    Shape::Type m_shape = Shape::Square;
    V2f m_size{10.0f, 10.0f};
    u32 m_detail = 32;
    PoolHandle m_path;
};

} // namespace KRN
