#pragma once

#include "components/geometry/Path.h"

namespace KRN {

// A path that is a pie slice: the centre, then the rim points of
// `activeWedges` out of `wedges` equal wedges of a circle of `radius`,
// with `vertices` rim points for the whole circle, counter-clockwise from
// +x. The size is the whole circle's. Points are rebuilt at SceneLoaded and
// whenever vertices, wedges or activeWedges change; a new radius waits for
// the next rebuild. No wedges give the centre alone.
//
// Level data cannot make it large: `vertices` above MaxVertices is taken as
// MaxVertices, and a slice never covers more than the whole circle (more
// active wedges than wedges draw the whole circle); both are logged.
class PiePath : public Path {
    KRN_COMPONENT(PiePath, Path, UpdateStage::FrameAnimate)
public:
    static constexpr u16 MaxVertices = 4096;

    struct Def : Path::Def {
        u16 vertices = 50;
        u16 wedges = 20;
        u16 activeWedges = 0;
        float radius = 20.0f;
    };

    static void declareProperties(ComponentProperties<PiePath>& p);
    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum) override {}

    u16 vertices() const { return m_vertices; }
    // Above MaxVertices stores MaxVertices.
    void setVertices(u16 n);
    u16 wedges() const { return m_wedges; }
    void setWedges(u16 n);
    u16 activeWedges() const { return m_activeWedges; }
    void setActiveWedges(u16 n);
    void recreatePoints();

private:
    void changed();

    u16 m_vertices = 50;
    u16 m_wedges = 20;
    u16 m_activeWedges = 0;
    float m_radius = 20.0f;
};

} // namespace KRN
