/*
 * Turns a keyframe into one event and one property write. The path is split into a target node, an
 * optional component class and name, and a property name; these are resolved in that order to a
 * property and the object it belongs to. The value is then written as text, or the property is
 * called.
 */
#include "components/animation/PropertyAnimator.h"

#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/NameUtils.h"
#include "core/Node.h"
#include "core/Property.h"
#include "core/PropertyManager.h"

#include <string>

namespace KRN {

KRN_REGISTER_COMPONENT(PropertyAnimator)

void PropertyAnimator::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated)
        m_animationType = Animation::Property;
}

void PropertyAnimator::updateOnKeyframeChangedData()
{
    Node* node = owner();
    if (!node)
        return;
    // Copied: the event's receivers may play another animation here.
    const Animation::Keyframe k = currentKeyframe();
    // Sent before the path is looked at, so receivers still see the old property value, and a
    // keyframe without a path can still send its event.
    if (!k.event.empty())
        the<EventManager>()->emitNodeEvent(node, k.event.c_str(), this);
    if (k.propertyPath.empty())
        return;

    const char* path = k.propertyPath.c_str();
    Node* target = Node::find(node, path);
    if (!target)
        return;
    const std::string className = NameUtils::getComponentClassname(path);
    const std::string propertyName = NameUtils::getPropertyName(path);
    if (propertyName.empty())
        return;

    PropertyBase* property = nullptr;
    void* object = nullptr;
    // Without a class in the path the property belongs to the node itself. Property and object
    // must be chosen as a pair, because the object is passed on as an untyped pointer.
    if (className.empty()) {
        property = Singleton<PropertyManager>::instance()->get("Node", propertyName.c_str());
        object = target;
    } else {
        const u32 type = ComponentManager::typeSafe(className.c_str());
        if (type == ComponentInfo::Unregistered)
            return;
        const std::string componentName = NameUtils::getComponentName(path);
        const Symbol name = componentName.empty() ? EmptySymbol : FindSymbol(componentName.c_str());
        if (!componentName.empty() && name.empty())
            return; // a name never interned is no component's
        Component* component = target->getComponentByType(type, false, name);
        // The name is compared once more, so a component of the right class but another name is
        // never written to.
        if (!component || (!name.empty() && component->name() != name))
            return;
        // Looked up under the class name belonging to the resolved type, not under the text from
        // the path.
        property = ComponentManager::getComponentProperty(ComponentManager::classname(type), propertyName.c_str());
        object = component;
    }
    if (!property)
        return;
    // A callback takes no value, so the keyframe's propertyValue is ignored here.
    if (property->isCallback())
        property->call(object);
    else
        property->setString(object, k.propertyValue.c_str());
}

} // namespace KRN
