#pragma once

#include "ui/korred/modes/DetailbarController.h"

namespace KRN {
class JointEditor;
}

namespace Widgets::Controls {
class CheckBoxWithLabel;
}

namespace Widgets::Controllers {

// The Joint mode's panel: one box "Limits" that shows and switches whether
// the selected hinge's or slider's limits are on. It follows the joint a
// press selects and its own clicks only; a change made elsewhere (the
// inspector) shows at the next press.
class JointEditorController : public DetailbarController {
public:
    JointEditorController(Controls::Base* parent, KRN::JointEditor* editor);
    ~JointEditorController() override;

    // Heard while shown: "Korred_ChangeJoint".
    void show() override;
    void hide() override;

    // Writes "limitEnabled" of a hinge or slider (undoable), then shows the
    // joint's own state, which undoes a click on any other joint.
    void OnLimitsValueChanged(Controls::Base* control);
    void onChangeJoint(void* editor);

    Controls::CheckBoxWithLabel* limits() const { return m_limits; }
    KRN::JointEditor* editor() const { return m_editor; }

private:
    void listen(bool on);

    KRN::JointEditor* m_editor;
    Controls::CheckBoxWithLabel* m_limits; // owned by the panel
};

} // namespace Widgets::Controllers
