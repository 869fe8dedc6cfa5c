#pragma once

#include "components/rendering/Show.h"
#include "math/Types.h"

namespace KRN {

// Fades the collected renderers to a colour over "duration" seconds of game
// time ("fade"), or from it back to their saved colours ("fadeBack"), and
// sends the node event "fadeDone" (payload: this) when it arrives, then
// switches itself off. The forward fade starts from whatever the live colour
// is. A fade or fadeBack during a running fade only turns the direction.
//
// A duration of 0 (or below) writes the end colours in its first update and
// completes in the first later update in which game time has moved.
class FadeTo : public Show {
    KRN_COMPONENT(FadeTo, Show, UpdateStage::FrameLogic)
public:
    struct Def : Show::Def {
        Color4f color{1.0f, 1.0f, 1.0f, 1.0f};
        float duration = 1.0f; // seconds of game time
        bool ignoreAlpha = false;  // only red, green and blue change
        bool ignoreColor = false;  // only the alpha changes (unless ignoreAlpha)
        bool fadeOnActivate = true;
        bool isFading = false;
    };

    static void declareProperties(ComponentProperties<FadeTo>& p);

    // Created: the node blendable.
    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum stage) override;
    // Before LevelStarted only the flag. Then switching on with
    // fadeOnActivate starts a forward fade unless one is running.
    void setActive(bool active) override;

    void fade();
    void fadeBack();

    bool isFading() const { return m_isFading; }
    bool fadingBack() const { return m_back; }
    Color4f color() const { return m_color; }
    float duration() const { return m_duration; }

private:
    Color4f m_color{1.0f, 1.0f, 1.0f, 1.0f};
    float m_duration = 1.0f;
    bool m_ignoreAlpha = false;
    bool m_ignoreColor = false;
    bool m_fadeOnActivate = true;
    bool m_isFading = false;
    bool m_back = false;
    float m_startTime = 0.0f; // game time; 0: not yet counting
};

} // namespace KRN
