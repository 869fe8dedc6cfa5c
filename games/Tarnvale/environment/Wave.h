#pragma once

#include "components/rendering/RenderBase2D.h"

#include <vector>

namespace KRN {

// The moving surface line of a body of water: a row of columns spaced
// evenly across the width of the Path on the node, each with a height above
// the resting surface (the path's top) and a vertical velocity. Each frame a
// camera sees it, the row takes one damped wave step (each column pulled
// towards its neighbours, the slope between them limited) and is drawn as a
// triangle strip from the resting surface up to the displaced surface plus
// "lineHeight". Bodies entering or leaving through the node's unnamed
// Trigger ("onEnter", "onExit") push the column they cross down or up by
// their vertical momentum. The end columns never move.
//
// A path without points, narrower than one column or a column width that
// is not positive gives no columns: nothing is simulated or drawn, and one
// notice says so.
class Wave : public RenderBase2D {
    KRN_COMPONENT(Wave, RenderBase2D, UpdateStage::FrameDraw)
public:
    // More columns are refused (noticed): the wave then has none.
    static constexpr u32 MaxColumns = 1u << 16;

    struct Def : RenderBase2D::Def {
        float columnWidth = 1.0f;
        float speed = 1.0f;
        float noise = 0.1f;
        float maxSlope = 10.0f;
        float damping = 0.7f;
        float forceFactor = 1.0f;
        float lineHeight = 0.1f;
        float maxDisplacement = 5.0f;
    };

    struct WavePart {
        float columnHeight = 0.0f;
        float columnVelocity = 0.0f;
        float columnX = 0.0f;
    };

    static void declareProperties(ComponentProperties<Wave>& p);

    // Allocated: triangle strips. SceneLoaded: the columns from the path,
    // "onEnter" and "onExit" heard.
    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;

    float columnWidth() const { return m_columnWidth; }
    void setColumnWidth(float width);
    float speed() const { return m_speed; }
    // At most "columnWidth" x the target frame rate: faster waves would
    // overshoot a column in one frame.
    void setSpeed(float speed);
    float noise() const { return m_noise; }
    void setNoise(float noise) { m_noise = noise; }

    // The splash of an intruding node (the trigger's payload).
    void onEnter(void* node);
    void onLeave(void* node);

    // FrameDraw: when seen, one step (dt of the frame, at most 0.016) and the band.
    void update(UpdateStage::Enum stage);
    // The wave step alone.
    void step(float dt);

    const std::vector<WavePart>& waveColumns() const { return m_columns; }
    std::vector<WavePart>& waveColumns() { return m_columns; }
    float restLevel() const { return m_restLevel; }

    float maxSlope = 10.0f;
    float damping = 0.7f;
    float forceFactor = 1.0f;
    float lineHeight = 0.1f;
    float maxDisplacement = 5.0f;

private:
    void buildColumns();
    void draw(u32 cameras);

    float m_columnWidth = 1.0f;
    float m_columnWidthSq = 1.0f;
    float m_speed = 1.0f;
    float m_speedSq = 1.0f;
    float m_noise = 0.1f;
    std::vector<WavePart> m_columns;
    std::vector<float> m_nextHeights;
    V2f m_boundsMin{0.0f, 0.0f};
    float m_restLevel = 0.0f;
};

} // namespace KRN
