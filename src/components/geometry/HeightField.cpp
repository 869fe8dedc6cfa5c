/*
 * Simulates a water-like surface as a row of columns, each with a displacement and a velocity. The
 * column count comes from the width and the column width; bodies entering or leaving displace
 * single columns. After physics, each tick moves the waves one step, and the other update stage
 * turns the columns into triangles in the path's points and announces them with "pathChanged".
 * With fewer than two columns there is no surface, and the steps do nothing beyond dropping old
 * points.
 */
#include "components/geometry/HeightField.h"

#include "components/box2d/Box2dBody.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "core/Node.h"
#include "platform/os/Logger.h"

#include <algorithm>
#include <cmath>

namespace KRN {

KRN_REGISTER_COMPONENT(HeightField)

void HeightField::declareProperties(ComponentProperties<HeightField>& p)
{
    // fromDef applies the column width before the size: the columns come
    // from the width the field has at that moment.
    p.accessor("columnWidth", &HeightField::columnWidth, &HeightField::setColumnWidth, &Def::columnWidth);
    p.field("height", &HeightField::height, &Def::height);
    // Only setColumnWidth() recounts the columns. A width written later spreads the existing ones
    // over the new span.
    p.field("width", &HeightField::width, &Def::width);
    p.callback("ripple", static_cast<void (HeightField::*)()>(&HeightField::ripple)).unsaved();
}

void HeightField::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage != InitStage::Created)
        return;
    autoCenter = false;
    Node* node = owner();
    if (Node* parent = node ? node->parent() : nullptr) {
        // A path on the parent node overrides the width and height set as properties.
        if (auto* area = static_cast<Path*>(
                parent->getComponentByType(Path::_info.type, false, EmptySymbol, false, false))) {
            width = area->size().x;
            height = area->size().y;
        }
    }
    // Run again here because the width may just have changed, and the column count depends on it.
    setColumnWidth(m_columnWidth);
    const size_t n = m_heights.size();
    // With no columns, begin() + 1 to end() - 1 would not be a valid range.
    if (n >= 3)
        std::fill(m_velocities.begin() + 1, m_velocities.end() - 1, 0.0f);
    // The surface starts with a splash in the middle.
    if (n >= 2)
        m_heights[n / 2] = 3.0f;
    if (!node)
        return;
    EventManager* events = Singleton<EventManager>::instance();
    // Both events share one handler, so a body leaving disturbs the surface just as one entering
    // does.
    for (const char* name : {"onEnter", "onExit"}) {
        Event* e = events->getEvent(node->root(), name);
        e->connectMethod<HeightField, &HeightField::onEnter>(this);
        events->addSubscriber(this, e);
    }
}

void HeightField::deInit()
{
    m_heights.clear();
    m_velocities.clear();
    Super::deInit();
}

void HeightField::setColumnWidth(float cw)
{
    m_columnWidth = cw;
    // Before this stage only the value is stored; init() builds the columns later.
    if (initStage() < InitStage::Created)
        return;
    // Both truncations as written: 34.9 wide in columns of 5 is 6 columns.
    const double n = cw > 0.0f ? std::trunc(std::trunc(double(width)) / double(cw)) : 0.0;
    // Written as a negation so that NaN, which fails every comparison, also ends with no columns.
    if (!(n >= 0.0)) {
        setColumns(0);
        return;
    }
    // Compared as a double, before the cast, since converting an out-of-range value to unsigned is
    // undefined.
    if (n > double(MaxColumns)) {
        KRN_LOG("HeightField: %g wide in columns of %g is more than %u columns; the field has none", double(width),
                double(cw), MaxColumns);
        setColumns(0);
        return;
    }
    setColumns(unsigned(n));
}

void HeightField::setColumns(unsigned n)
{
    // Resizing keeps the state of the columns that remain; added ones start flat and at rest.
    n = std::min(n, MaxColumns);
    m_heights.resize(n, 0.0f);
    m_velocities.resize(n, 0.0f);
}

void HeightField::onEnter(void* payload)
{
    const auto* node = static_cast<const Node*>(payload);
    if (!node)
        return;
    const auto* body =
        static_cast<const Box2dBody*>(node->getComponentByType(Box2dBody::_info.type, false, EmptySymbol, false, false));
    if (body)
        ripple(body->position(), body->velocity().y);
}

// Sets the displacement to a tenth of the vertical speed, limited to 4 either way: -25 gives -2.5,
// and 60 gives 4.
void HeightField::ripple(V2f position, float vy)
{
    const size_t n = m_heights.size();
    Node* node = owner();
    if (n < 2 || !node)
        return;
    // The node's origin is the left end of the surface, as recreatePoints() starts at x 0.
    const V2f origin = node->localToGlobal(V2f(0.0f, 0.0f));
    const float column = width / float(n);
    // With a width of 100 and 20 columns, a point 12 right of the origin falls in column 2.
    const double i = std::trunc(double(position.x - origin.x) / double(column));
    if (!(i >= 0.0 && i < double(n)))
        return;
    // The column is displaced, not pushed: it swings back through the waves.
    m_heights[size_t(i)] = std::clamp(vy / 10.0f, -4.0f, 4.0f);
}

void HeightField::ripple()
{
    if (m_heights.size() >= 2)
        m_heights[m_heights.size() / 2] = 3.0f;
}

void HeightField::update(UpdateStage::Enum stage)
{
    if (stage == UpdateStage::TickPostPhysics)
        waveStep();
    else
        recreatePoints();
}

void HeightField::waveStep()
{
    const size_t n = m_heights.size();
    if (n < 2)
        return;
    std::vector<float>& h = m_heights;
    std::vector<float>& v = m_velocities;
    // The fixed tick, whatever the time scale.
    const float dt = float(GameClock::TICK_DURATION);
    // Above 2 for a positive column width, so neighbours pull a little less than their mean would
    // and the surface settles towards 0. A column width of 5 gives 2.25.
    const float divisor = m_columnWidth * 0.05f + 2.0f;
    // In place: column i sees the new displacement of column i - 1.
    for (size_t i = 1; i + 1 < n; ++i) {
        // A column at 3 between flat neighbours, at rest, gets velocity -2.97; the factor 0.99
        // damps the motion.
        v[i] = ((h[i - 1] + h[i + 1]) / divisor - h[i] + v[i]) * 0.99f;
        h[i] += v[i] * dt;
    }
    // The loop skips both ends, so they copy their neighbours.
    h[0] = h[1];
    h[n - 1] = h[n - 2];
}

void HeightField::recreatePoints()
{
    const size_t n = m_heights.size();
    Node* node = owner();
    // Remembered before clearing, so that an already empty field does not announce a change each
    // time.
    const bool hadPoints = !points.empty();
    points.clear();
    if (n < 2 || !node) {
        // Renderers drop what they drew.
        if (hadPoints && node)
            Singleton<EventManager>::instance()->emitNodeEvent(node, "pathChanged", this);
        return;
    }
    // Each pair of adjacent columns gives two triangles: 20 columns make 19 quads, or 114 points.
    points.reserve(6 * (n - 1));
    const float column = width / float(n);
    float x0 = 0.0f;
    for (size_t i = 0; i + 1 < n; ++i) {
        const float x1 = float(i + 1) * column;
        const float y0 = height + m_heights[i];
        const float y1 = height + m_heights[i + 1];
        points.insert(points.end(), {V2f(x0, 0.0f), V2f(x0, y0), V2f(x1, y1), V2f(x0, 0.0f), V2f(x1, y1),
                                     V2f(x1, 0.0f)});
        x0 = x1;
    }
    Singleton<EventManager>::instance()->emitNodeEvent(node, "pathChanged", this);
    resize();
    // Puts the bottom edge at -height / 2 and the resting surface at +height / 2 in the parent's
    // space. center() is read after resize(), once the new points are in place.
    node->setPosition(V2f(-center().x, -height * 0.5f));
    node->setDirty();
    node->setBoundingBoxDirty(true, true);
}

} // namespace KRN
