#pragma once

#include "Tarnvale/wind/WindBrush.h"

#include <map>

namespace KorrinGames {

// A moving body that leaves wind behind it: every cell its shape covers
// builds a dynamic force along the direction the body moved in when it
// first covered the cell (along (1, 0) while it rests), until the cell is
// handed over to the grid. A cell covered again later starts afresh.
class WindDrawer : public WindBrush {
    KRN_COMPONENT(WindDrawer, WindBrush, KRN::UpdateStage::FrameDraw)
public:
    struct Def : WindBrush::Def {};

    void init(void* data, KRN::InitStage::Enum stage) override;
    void update(KRN::UpdateStage::Enum stage);

    // The unit direction of the body's motion, (1, 0) at rest or without body.
    KRN::V2f direction();
    const std::map<u32, KRN::V2f>& drawnPoints() const { return m_drawnPoints; }

private:
    std::map<u32, KRN::V2f> m_drawnPoints; // row-major cell index to direction
};

} // namespace KorrinGames
