/*
 * Turns a shape, a size and a detail count into a new point list and hands it to the Path on the
 * same node. init() looks that path up once, at Created, and keeps its handle. setShape() and
 * init() both end in apply(), which builds the whole outline afresh and passes it to
 * replacePoints().
 */
#include "components/geometry/Shaper.h"

#include "components/geometry/Path.h"
#include "componentsystem/ComponentRef.h"
#include "core/Node.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace KRN {

KRN_REGISTER_COMPONENT(Shaper)

void Shaper::declareProperties(ComponentProperties<Shaper>& p)
{
    p.accessor<Shape::EnumId>("shape", &Shaper::shape, &Shaper::setShape, &Def::shape);
    p.field("size", &Shaper::m_size, &Def::size);
    p.field("detail", &Shaper::m_detail, &Def::detail, "min=4 max=64");
}

void Shaper::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_path = PoolHandle();
    } else if (stage == InitStage::Created) {
        const Component* path = owner()->getComponentByType(Path::_info.type, true);
        m_path = path ? path->handle : PoolHandle();
        apply();
    }
}

void Shaper::setShape(Shape::Type shape)
{
    m_shape = shape;
    apply();
}

void Shaper::apply()
{
    if (initStage() < InitStage::Created || !m_path)
        return;
    // Resolved on each write, so a path that has gone since Created is skipped.
    Path* path = resolveComponent<Path>(m_path);
    if (!path)
        return;
    const float w = m_size.x;
    const float h = m_size.y;
    std::vector<V2f> shape;
    switch (m_shape) {
    case Shape::Line:
        shape = {V2f(-w / 2, -h / 2), V2f(w / 2, h / 2)};
        break;
    case Shape::Circle: {
        // The limit is written back, so detail reads 64 afterwards. Four points at size 10 x 6 are
        // (5, 0), (0, 3), (-5, 0) and (0, -3); a detail of 0 skips the loop and leaves the path
        // empty.
        m_detail = std::min(m_detail, MaxDetail);
        const float step = 2.0f * 3.14159265f / float(m_detail);
        float a = 0.0f;
        for (u32 i = 0; i < m_detail; ++i) {
            shape.emplace_back(w / 2 * std::cos(a), h / 2 * std::sin(a));
            a += step;
        }
        break;
    }
    case Shape::Triangle:
        break;
    default:
        shape = {V2f(-w / 2, -w / 2), V2f(w / 2, -w / 2), V2f(w / 2, w / 2), V2f(-w / 2, w / 2)};
        break;
    }
    path->replacePoints(std::move(shape), this);
}

} // namespace KRN
