/*
 * Keeps a "Limits" checkbox in step with the joint selected in a JointEditor and writes clicks on
 * it back to that joint. While the panel is shown it is subscribed to "Korred_ChangeJoint", and
 * that event reloads the box from the selected joint. A click goes the other way: it sets
 * limitEnabled on the joint and its Def, then the box is reloaded from the joint. Both directions
 * ask the editor for the selected joint at that moment, so no joint pointer is kept.
 */
#include "ui/korred/modes/joint/JointEditorController.h"

#include "componentsystem/ComponentManager.h"
#include "components/box2d/Box2dJoint.h"
#include "components/box2d/Box2dPrismaticJoint.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "core/EventManager.h"
#include "core/NodeUtils.h"
#include "core/PropertyManager.h"
#include "ui/korred/modes/joint/JointEditor.h"
#include "ui/korred/widget-extensions/Controls/CheckBoxWithLabel.h"
#include "widgets/Controls/CheckBox.h"
#include "widgets/Controls/LabelClickable.h"

namespace Widgets::Controllers {

JointEditorController::JointEditorController(Controls::Base* parent, KRN::JointEditor* editor)
    : DetailbarController(parent), m_editor(editor), m_limits(new Controls::CheckBoxWithLabel(panel()))
{
    m_limits->Dock(Pos::Left);
    m_limits->Label()->SetText("Limits", true);
    m_limits->Checkbox()->onCheckChanged.Add(this, &JointEditorController::OnLimitsValueChanged);
}

JointEditorController::~JointEditorController() { listen(false); }

void JointEditorController::listen(bool on)
{
    // The destructor comes through here too, possibly after the event manager is gone; then there
    // is nothing left to disconnect from.
    if (!::Singleton<KRN::EventManager>::exists())
        return;
    KRN::EventManager* events = ::the<KRN::EventManager>();
    const KRN::Symbol name = KRN::Symbolize("Korred_ChangeJoint");
    KRN::Event* event = on ? events->getEvent(name) : events->findEvent(name);
    if (!event)
        return;
    if (on) {
        event->connectMethod<JointEditorController, &JointEditorController::onChangeJoint>(this);
        events->addSubscriber(this, event);
    } else {
        event->disconnect(this);
        events->removeSubscriber(this, event);
    }
}

void JointEditorController::show()
{
    listen(true);
    DetailbarController::show();
}

void JointEditorController::hide()
{
    listen(false);
    DetailbarController::hide();
}

void JointEditorController::OnLimitsValueChanged(Controls::Base*)
{
    KRN::Box2dJoint* joint = m_editor ? m_editor->selectedJoint() : nullptr;
    if (!joint)
        return;
    // Another joint type leaves className null: nothing is written and the box falls back to the
    // joint's own state below.
    const char* className = dynamic_cast<KRN::Box2dRevoluteJoint*>(joint)    ? "Box2dRevoluteJoint"
                            : dynamic_cast<KRN::Box2dPrismaticJoint*>(joint) ? "Box2dPrismaticJoint"
                                                                              : nullptr;
    if (className) {
        KRN::PropertyManager* properties = ::the<KRN::PropertyManager>();
        const std::string defClass = std::string(className) + "::Def";
        // The property write may end with the joint gone, so it is held by reference across the
        // call and resolved again before it is read.
        const KRN::ComponentRef<KRN::Box2dJoint> ref(joint);
        KRN::NodeUtils::setPropertyDef(properties->get(className, "limitEnabled"), joint,
                                       properties->get(defClass.c_str(), "limitEnabled"), joint->def(),
                                       m_limits->Checkbox()->IsChecked() ? "true" : "false");
        joint = ref.get();
        if (!joint)
            return;
    }
    m_limits->Checkbox()->SetChecked(joint->limitEnabled());
}

void JointEditorController::onChangeJoint(void*)
{
    if (KRN::Box2dJoint* joint = m_editor ? m_editor->selectedJoint() : nullptr)
        m_limits->Checkbox()->SetChecked(joint->limitEnabled());
}

} // namespace Widgets::Controllers
