#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"

namespace KRN {
class Camera2D;
}

namespace KorrinGames {

// Keeps its node at the default camera's position plus "offset" every
// frame, so whatever hangs below it travels with the view.
class CameraFollower : public KRN::Component {
    KRN_COMPONENT(CameraFollower, KRN::Component, KRN::UpdateStage::FrameDraw)
public:
    struct Def : KRN::Component::Def {
        KRN::V2f offset{0.0f, 10.0f};
    };

    static void declareProperties(KRN::ComponentProperties<CameraFollower>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    void update(KRN::UpdateStage::Enum stage);

    KRN::V2f getCameraPosition() const { return m_followPosition; }
    KRN::V2f getCurrentPosition() const;

    KRN::V2f offset{0.0f, 10.0f};

private:
    KRN::Camera2D* camera() const;

    KRN::V2f m_followPosition{0.0f, 0.0f};
};

} // namespace KorrinGames
