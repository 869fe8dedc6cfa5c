#pragma once

#include "components/geometry/Path.h"

#include <vector>

namespace KRN {

// A water surface: a row of columns whose displacements swing and pass
// waves to their neighbours (one step per physics tick, by the fixed tick,
// unscaled), with splashes where bodies enter or leave the area. Every frame
// the surface is written into the path's points as triangles, two per pair
// of neighbouring columns from the bottom (y = 0) up to the surface, and
// "pathChanged" is sent for the renderers; the node is then placed so the
// surface is centred on the parent, rest level at +height / 2.
//
// It normally sits on a child of a node whose Path is the water area, and
// takes width and height from that path. The entering and leaving nodes come
// from the root's "onEnter" and "onExit" (sent by triggers).
//
// Fewer than 2 columns (a width under twice the column width, or a column
// width that is not a positive number) make no wave, no splash and no
// points.
class HeightField : public Path {
    KRN_COMPONENT(HeightField, Path, UpdateStage::TickPostPhysics | UpdateStage::FrameInterpolate)
public:
    // More columns are refused (logged): the column width stays.
    static constexpr u32 MaxColumns = 1u << 16;

    struct Def : Path::Def {
        float columnWidth = 5.0f;
        float height = 20.0f;
        float width = 30.0f;
    };

    static void declareProperties(ComponentProperties<HeightField>& p);

    // Created: sized from the parent's path, the middle column splashed,
    // the root's "onEnter" and "onExit" heard.
    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;
    // TickPostPhysics: one wave step. FrameInterpolate: recreatePoints.
    void update(UpdateStage::Enum stage) override;

    float columnWidth() const { return m_columnWidth; }
    // From Created on the columns follow: floor(floor(width) / cw).
    void setColumnWidth(float cw);
    void setColumns(unsigned n);
    unsigned columns() const { return unsigned(m_heights.size()); }

    // The handler of "onEnter" and "onExit": a node with a body splashes.
    void onEnter(void* node);
    // The column under the position takes vy / 10, within -4 .. 4.
    void ripple(V2f position, float vy);
    // The "ripple" callback: the middle column is displaced by 3.
    void ripple();

    void waveStep();
    void recreatePoints();

    std::vector<float>& heights() { return m_heights; }
    std::vector<float>& velocities() { return m_velocities; }

    float height = 20.0f;
    float width = 30.0f;

private:
    float m_columnWidth = 5.0f;
    std::vector<float> m_heights;
    std::vector<float> m_velocities;
};

} // namespace KRN
