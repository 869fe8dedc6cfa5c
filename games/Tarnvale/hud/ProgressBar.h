#pragma once

#include "components/logic/HeldReference.h"
#include "componentsystem/ComponentClass.h"
#include "math/Types.h"

#include <utility>
#include <vector>

namespace KRN {
class RenderBase2D;
}

namespace KorrinGames {

// A horizontal HUD bar of child nodes showing a value against a maximum,
// both 32-bit float properties reached by paths. The children: "background"
// (its position x is the bar's centre, its box width the full length),
// "middleground" and "foreground" (fill bars scaled by the progress),
// "indicator" (at the end of the fill) with its child "particles" (switched
// on at every change). On an increase the middleground jumps and the
// foreground follows over 0.5 s; on a decrease the foreground drops and the
// middleground trails after 0.5 s. A decrease shows the bar; only "hide"
// hides it. A missing child is reported once and its part is left out.
class ProgressBar : public KRN::Component {
    KRN_COMPONENT(ProgressBar, KRN::Component, 0)
public:
    static constexpr float FillSeconds = 0.5f;
    static constexpr float TrailDelay = 0.5f;
    static constexpr float ShowSeconds = 0.1f;
    static constexpr float ShowAgainSeconds = 0.3f;
    static constexpr float HideSeconds = 0.5f;

    struct Def : KRN::Component::Def {
        KRN::Symbol currentValuePath;
        KRN::Symbol maxValuePath;
        KRN::Symbol increaseEvent;
        KRN::Symbol decreaseEvent;
    };

    static void declareProperties(KRN::ComponentProperties<ProgressBar>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;

    // Current over maximum, within 0 and 1; 0 while a reference is missing
    // or the maximum is not above 0 (0 of 0 included).
    float progress() const;

    void onIncreased(void* payload);
    void onDecreased(void* payload);
    void refresh() { onIncreased(nullptr); }
    // Fades every renderer back to the alpha it was made with.
    void show();
    // Fades the active renderers out.
    void hide();

    KRN::Symbol currentValuePath() const { return m_currentValuePath; }
    void setCurrentValuePath(KRN::Symbol path);
    KRN::Symbol maxValuePath() const { return m_maxValuePath; }
    void setMaxValuePath(KRN::Symbol path);

    KRN::Symbol increaseEvent;
    KRN::Symbol decreaseEvent;

    // The running fill animation and fade; 0 when none.
    KRN::PoolHandle fillAnimation() const { return m_fill; }
    KRN::PoolHandle fade() const { return m_fade; }

private:
    KRN::Node* child(KRN::PoolHandle handle) const;
    // The progress, the centre x of the fill and the bar's full length;
    // false without a background.
    bool fillPlace(float* p, float* x, float* length) const;
    // Places the indicator at the end of the fill and starts its particles.
    void pointAt(float end);
    void remove(KRN::PoolHandle* action);
    void resolvePath(KRN::HeldReference& reference, KRN::Symbol path);

    KRN::Symbol m_currentValuePath;
    KRN::Symbol m_maxValuePath;
    KRN::HeldReference m_current;
    KRN::HeldReference m_max;
    // Every renderer of the bar with the alpha it had at Created.
    std::vector<std::pair<KRN::PoolHandle, float>> m_alphas;
    KRN::PoolHandle m_background;
    KRN::PoolHandle m_middleground;
    KRN::PoolHandle m_foreground;
    KRN::PoolHandle m_indicator;
    KRN::PoolHandle m_particles;
    KRN::PoolHandle m_fill;
    KRN::PoolHandle m_fade;
};

} // namespace KorrinGames
