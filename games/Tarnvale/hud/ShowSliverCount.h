#pragma once

#include "components/ui/ShowValue.h"

namespace KRN {

// Shows "stored/capacity" of the sliver container on the root node of its
// node's tree, every frame. Without a container it is reported once at
// SceneLoaded and shows nothing.
class ShowSliverCount : public ShowValue {
    KRN_COMPONENT(ShowSliverCount, ShowValue, UpdateStage::FrameAnimate)
public:
    struct Def : ShowValue::Def {};

    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;
    void update(UpdateStage::Enum stage);

    // "stored/capacity"; "" while either is not found.
    std::string countText() const;

private:
    HeldReference m_stored;
    HeldReference m_capacity;
};

} // namespace KRN
