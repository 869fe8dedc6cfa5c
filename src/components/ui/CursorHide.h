#pragma once

#include "componentsystem/ComponentClass.h"

namespace KRN {

// Hides the system cursor while it is active (the input manager still shows
// it outside the window and while the editor is shown). Its request is
// withdrawn when it goes away, so a level that unloads gives the cursor back.
class CursorHide : public Component {
    KRN_COMPONENT(CursorHide, Component, 0)
public:
    struct Def : Component::Def {};

    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;
    void setActive(bool active) override;

private:
    static void request(bool hide);

    bool m_hiding = false;
};

} // namespace KRN
