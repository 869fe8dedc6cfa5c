/*
 * Runs a damped spring simulation over a row of heights and turns the result into a
 * two-vertex-per-column strip. When the scene has loaded, init builds the columns from the node's
 * Path and then connects the two trigger handlers. Those handlers add to single column heights
 * between frames, and update spreads the disturbance in step before draw reads the same heights.
 * An empty column list is the shared sign for "no wave": the handlers, step and draw all return
 * early on it.
 */
#include "Tarnvale/environment/Wave.h"

#include "components/box2d/Box2dBody.h"
#include "components/geometry/Path.h"
#include "components/rendering/FaceVertices.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/Notices.h"
#include "graphics/RenderManager.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace KRN {

KRN_REGISTER_COMPONENT(Wave)

void Wave::declareProperties(ComponentProperties<Wave>& p)
{
    // The column width goes first: the speed is clamped against it.
    p.accessor("columnWidth", &Wave::columnWidth, &Wave::setColumnWidth, &Def::columnWidth);
    p.accessor("speed", &Wave::speed, &Wave::setSpeed, &Def::speed);
    p.accessor("noise", &Wave::noise, &Wave::setNoise, &Def::noise);
    p.field("maxSlope", &Wave::maxSlope, &Def::maxSlope);
    p.field("damping", &Wave::damping, &Def::damping, "min=0.0 max=1.0");
    p.field("forceFactor", &Wave::forceFactor, &Def::forceFactor);
    p.field("lineHeight", &Wave::lineHeight, &Def::lineHeight);
    p.field("maxDisplacement", &Wave::maxDisplacement, &Def::maxDisplacement);
}

void Wave::init(void* data, InitStage::Enum stage)
{
    RenderBase2D::init(data, stage);
    if (stage == InitStage::Allocated) {
        setPrimitive(5);
        m_columns.clear();
        m_nextHeights.clear();
        m_restLevel = 0.0f;
    } else if (stage == InitStage::DefApplied) {
        setPrimitive(5);
        registerMask();
    } else if (stage == InitStage::SceneLoaded) {
        buildColumns();
        Node* node = owner();
        if (!node)
            return;
        EventManager* events = Singleton<EventManager>::instance();
        Event* enter = events->getEvent(node, "onEnter");
        enter->connectMethod<Wave, &Wave::onEnter>(this);
        events->addSubscriber(this, enter);
        Event* exit = events->getEvent(node, "onExit");
        exit->connectMethod<Wave, &Wave::onLeave>(this);
        events->addSubscriber(this, exit);
    }
}

void Wave::deInit()
{
    m_columns.clear();
    m_nextHeights.clear();
    RenderBase2D::deInit();
}

void Wave::setColumnWidth(float width)
{
    // The square is cached here because step divides by it, so the width must change through this
    // setter only.
    m_columnWidth = width;
    m_columnWidthSq = width * width;
}

void Wave::setSpeed(float speed)
{
    m_speed = std::min(speed, m_columnWidth * GameClock::TARGET_FPS);
    m_speedSq = m_speed * m_speed;
}

void Wave::buildColumns()
{
    // Clearing first means that each early return below leaves the wave without columns, instead
    // of keeping those of an earlier path.
    m_columns.clear();
    m_nextHeights.clear();
    Node* node = owner();
    const Path* path = node ? node->getComponent<Path>() : nullptr;
    if (!path || path->points.empty()) {
        Notices::notify(WarnLevel::Warning, "no Path with points on the node; the wave has no columns", this);
        return;
    }
    V2f least = path->points.front(), greatest = path->points.front();
    for (const V2f& p : path->points) {
        least = glm::min(least, p);
        greatest = glm::max(greatest, p);
    }
    m_boundsMin = least;
    m_restLevel = greatest.y;
    // The subtraction is done in double so that two very distant float coordinates cannot overflow
    // to infinity.
    const double width = double(greatest.x) - double(least.x);
    // Not a number and infinity fail the test as well.
    const double n = m_columnWidth > 0.0f ? std::floor(width / double(m_columnWidth)) : 0.0;
    if (!(n >= 1.0 && n < double(MaxColumns))) {
        const std::string text = "path " + std::to_string(width) + " wide in columns of " +
                                 std::to_string(m_columnWidth) + " gives no usable columns; the wave draws nothing";
        Notices::notify(WarnLevel::Warning, text.c_str(), this);
        return;
    }
    // The width is stretched so that whole columns fill the path exactly. A path 10.5 wide with a
    // requested width of 1 gives n = 10, a width of 1.05 and 11 columns, because n gaps need n + 1
    // edges. Rounding down means the width does not shrink, rounding aside, so a speed clamped
    // earlier still fits.
    setColumnWidth(float(width / n));
    const size_t count = size_t(n) + 1;
    m_columns.resize(count);
    for (size_t i = 0; i < count; ++i)
        m_columns[i].columnX = least.x + float(i) * m_columnWidth;
    // The first and last entries stay 0, since step writes the inner ones only; they are the fixed
    // ends its slope limit reads.
    m_nextHeights.assign(count, 0.0f);
}

void Wave::onEnter(void* payload)
{
    Node* intruder = static_cast<Node*>(payload);
    Node* node = owner();
    const size_t count = m_columns.size();
    if (!intruder || !node || count == 0 || !(m_columnWidth > 0.0f))
        return;
    // Only a body of its own gives the momentum.
    const auto* body = static_cast<const Box2dBody*>(
        intruder->getComponentByType(Box2dBody::_info.type, true, EmptySymbol, false, false));
    if (!body)
        return;
    const float originX = node->localToGlobal(V2f(m_columns[0].columnX, 0.0f)).x;
    // Rounding down picks the column at or left of the intruder: with the origin at 2, a width of
    // 0.5 and the intruder at 3.3, 1.3 / 0.5 = 2.6 gives column 2.
    const double column = std::floor((double(intruder->position().x) - double(originX)) / double(m_columnWidth));
    // A position outside the row keeps this last index and is then dropped together with the fixed
    // end columns.
    size_t index = count - 1;
    if (column >= 0.0 && column < double(count))
        index = size_t(column);
    if (index == 0 || index == count - 1)
        return;
    const float push = body->velocity().y * body->mass() * forceFactor;
    if (!std::isfinite(push))
        return;
    // The clamp bounds one push, not the total height. Mass 2 at vertical velocity -4 with factor
    // 1 gives -8, which the default limit cuts to -5.
    m_columns[index].columnHeight += std::clamp(push, -maxDisplacement, maxDisplacement);
}

// The sign of the vertical velocity alone decides the direction, so leaving needs no code of its
// own.
void Wave::onLeave(void* payload) { onEnter(payload); }

void Wave::update(UpdateStage::Enum)
{
    // An unseen wave is not stepped either; it resumes from the same heights when a camera sees it
    // again.
    const u32 cameras = isInCameraMask();
    if (cameras == 0)
        return;
    step(std::min(0.016f, float(Singleton<GameClock>::instance()->dt())));
    draw(cameras);
}

void Wave::step(float dt)
{
    const size_t n = m_columns.size();
    if (n < 3 || !(m_columnWidthSq > 0.0f))
        return;
    std::vector<WavePart>& c = m_columns;
    const float pull = dt * m_speedSq / m_columnWidthSq;
    // Heights are left untouched in this loop, so every column reacts to its neighbours as they
    // were before the step. With pull 0.016, damping 0.7 and a resting column of height 1 between
    // two at 0, the velocity becomes -0.032 * 0.7 = -0.0224. Damping applies once per step,
    // whatever dt is.
    for (size_t i = 1; i + 1 < n; ++i) {
        c[i].columnVelocity =
            (c[i].columnVelocity + pull * (c[i - 1].columnHeight + c[i + 1].columnHeight - 2.0f * c[i].columnHeight)) *
            damping;
        m_nextHeights[i] = c[i].columnHeight + c[i].columnVelocity * dt;
    }
    // Left to right: the left neighbour is already limited, the right one not.
    const float g = maxSlope * m_columnWidth;
    for (size_t i = 1; i + 1 < n; ++i) {
        // m is how far the column lies below the average of its neighbours. With g = 10,
        // neighbours at 0 and a height of 15, m is -15 and the height drops by 5 to 10. The
        // velocity is not corrected.
        const float m = (m_nextHeights[i - 1] + m_nextHeights[i + 1]) * 0.5f - m_nextHeights[i];
        if (m > g)
            m_nextHeights[i] += m - g;
        else if (m < -g)
            m_nextHeights[i] += m + g;
        c[i].columnHeight = m_nextHeights[i];
    }
}

void Wave::draw(u32 cameras)
{
    const u32 n = u32(m_columns.size());
    if (n == 0)
        return;
    float* out = nullptr;
    Singleton<RenderManager>::instance()->registerFace(cameras, m_renderInfo, &out, 2 * n);
    if (!out)
        return;
    FaceVertices vertices(out, m_renderInfo.mask);
    const float z = Layer::depth(this);
    for (u32 i = 0; i < n; ++i) {
        const WavePart& part = m_columns[i];
        // Each column puts its top at the even index and its bottom at the odd one; the strip
        // depends on this alternation.
        vertices.put(2 * i, V2f(part.columnX, m_restLevel + part.columnHeight + lineHeight), z);
        vertices.put(2 * i + 1, V2f(part.columnX, m_restLevel), z);
    }
}

} // namespace KRN
