#pragma once

#include "components/rendering/SpriteRendererBase.h"

#include <array>
#include <vector>

namespace KRN {

// A ring of square notches around its node: the first "activeNotches" lit
// (texture frame 0), the rest unlit (frame 1). The ring's radius is the x of
// "size"; notch 0 stands at the top, the rest follow clockwise. Rebuilt in
// full every frame, so writes to the two counts show in the next frame.
class ProgressCircle : public SpriteRendererBase {
    KRN_COMPONENT(ProgressCircle, SpriteRendererBase, UpdateStage::FrameDraw)
public:
    static constexpr u32 VerticesPerNotch = 6;
    static constexpr u32 FloatsPerVertex = 5;
    // More notches than this come from broken data: the ring is not drawn.
    static constexpr u32 MaxNotches = 4096;

    struct Def : SpriteRendererBase::Def {
        u32 notches = 10;
        u32 activeNotches = 0;
    };

    static void declareProperties(ComponentProperties<ProgressCircle>& p);
    void init(void* data, InitStage::Enum stage) override;

    // The corners of notch i of n on a ring of radius r: the chord's ends A
    // and B on the circle, then the square's outer corners C (above A) and D.
    static std::array<V2f, 4> notchCorners(u32 i, u32 n, float r);

    // Writes the 6 vertices of notch i into `out` (30 floats).
    void setRect(u32 i, float* out) const;
    // Writes every notch into `out` (30 floats per notch).
    void updateFrame(float* out) const;
    // FrameDraw: registers the ring for the cameras that see it.
    void update(UpdateStage::Enum stage);

    u32 notches = 10;
    u32 activeNotches = 0;

private:
    // The four texture corners a notch of this lit state shows, or null
    // without a texture. A texture with a single frame shows it for both
    // states; one without frames shows the whole image.
    const V2f* notchFrame(bool lit) const;

    // Kept between frames: it grows with the notch count only.
    std::vector<float> m_vertices;
    bool m_reportedTooMany = false;
};

} // namespace KRN
