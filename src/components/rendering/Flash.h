#pragma once

#include "components/rendering/Show.h"
#include "math/Types.h"

namespace KRN {

// Sets the collected renderers' live colour and the node's scale to a flash
// colour and scale at once, then eases both back to the saved colours and the
// node's rest scale over "duration" seconds of real time (so also while the
// game is paused). A flash during a running flash starts again from the
// flash values but keeps the rest scale from before the first.
class Flash : public Show {
    KRN_COMPONENT(Flash, Show, UpdateStage::FrameDraw)
public:
    struct Def : Show::Def {
        Color4f color{1.0f, 1.0f, 1.0f, 1.0f};
        V2f scale{1.0f, 1.0f};       // the node's scale as the flash starts
        float duration = 0.1f;       // seconds of real time back to rest
        bool keepAlpha = false;      // the live alpha is left alone
        bool autoStart = false;      // one flash when the level starts
        bool flashOnActivate = false;
    };

    static void declareProperties(ComponentProperties<Flash>& p);

    // Created: the rest scale, the node blendable, inactive. LevelStarted:
    // the flash of autoStart.
    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum stage) override;
    // Before LevelStarted only the flag. Then: switching on with
    // flashOnActivate flashes; switching off ends a flash (colours and scale
    // back exactly).
    void setActive(bool active) override;

    void flash();

    Color4f color() const { return m_color; }
    V2f scale() const { return m_scale; }
    float duration() const { return m_duration; }
    V2f restScale() const { return m_restScale; }

private:
    void setNodeScale(V2f scale);

    Color4f m_color{1.0f, 1.0f, 1.0f, 1.0f};
    V2f m_scale{1.0f, 1.0f};
    float m_duration = 0.1f;
    bool m_keepAlpha = false;
    bool m_autoStart = false;
    bool m_flashOnActivate = false;
    float m_startTime = 0.0f; // real time
    V2f m_restScale{1.0f, 1.0f};
};

} // namespace KRN
