/*
 * Builds the points of a pie slice around the node's origin from three counts and a radius. The
 * count setters store their value and go through changed(), which rebuilds only from SceneLoaded
 * on; until then the one rebuild in init() covers them. recreatePoints() replaces the points and
 * sets size and centre itself, without resize().
 */
#include "components/geometry/PiePath.h"

#include "core/Notices.h"
#include "platform/os/Logger.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace KRN {

KRN_REGISTER_COMPONENT(PiePath)

namespace {

void reportPieValue(PiePath* pie, const std::string& text)
{
    KRN_LOG("PiePath: %s", text.c_str());
    Notices::notify(WarnLevel::Warning, text.c_str(), pie);
}

} // namespace

void PiePath::declareProperties(ComponentProperties<PiePath>& p)
{
    p.accessor("vertices", &PiePath::vertices, &PiePath::setVertices, &Def::vertices);
    p.accessor("wedges", &PiePath::wedges, &PiePath::setWedges, &Def::wedges);
    p.accessor("activeWedges", &PiePath::activeWedges, &PiePath::setActiveWedges, &Def::activeWedges);
    p.field("radius", &PiePath::m_radius, &Def::radius);
}

void PiePath::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::SceneLoaded)
        recreatePoints();
}

void PiePath::changed()
{
    if (initStage() >= InitStage::SceneLoaded)
        recreatePoints();
}

void PiePath::setVertices(u16 n)
{
    if (n > MaxVertices) {
        reportPieValue(this, "vertices " + std::to_string(n) + " is more than " + std::to_string(MaxVertices) +
                                 "; the circle gets " + std::to_string(MaxVertices));
        n = MaxVertices;
    }
    m_vertices = n;
    changed();
}

void PiePath::setWedges(u16 n)
{
    m_wedges = n;
    changed();
}

void PiePath::setActiveWedges(u16 n)
{
    m_activeWedges = n;
    changed();
}

void PiePath::recreatePoints()
{
    points.clear();
    points.emplace_back(0.0f, 0.0f);
    // Without wedges there is no share of the circle to cover; with more
    // active wedges than wedges the slice is the whole circle.
    if (m_activeWedges > m_wedges && m_wedges > 0)
        reportPieValue(this, "activeWedges " + std::to_string(m_activeWedges) + " is more than wedges " +
                                 std::to_string(m_wedges) + "; the slice is the whole circle");
    const u16 active = std::min(m_activeWedges, m_wedges);
    // The + 1 adds the rim point at angle 0 and the cast drops the fraction: 5 of 20 wedges with
    // 50 vertices give int(13.5) = 13 points, from 0 to 12 * 7.2 = 86.4 degrees. A whole circle
    // gets 51, the last one back at the first.
    const int count = m_wedges == 0 ? 0 : int(float(active) / float(m_wedges) * float(m_vertices) + 1.0f);
    const float step = 2.0f * 3.14159265f / float(m_vertices);
    float a = 0.0f;
    for (int i = 0; i < count; ++i) {
        points.emplace_back(m_radius * std::cos(a), m_radius * std::sin(a));
        a += step;
    }
    // Taken from the radius, so the box stays the same while the slice grows; resize() would take
    // it from the points instead.
    setSize(V2f(2.0f * m_radius, 2.0f * m_radius));
    setCenter(V2f(0.0f, 0.0f));
}

} // namespace KRN
