/*
 * Supplies the write step of the configurators: the base class walks the nodes and calls
 * setProperty for each target, and each class here hands over its value in its own form. The walk
 * tests m_targetProperty before gathering a node's targets, so it is used here unchecked.
 */
#include "components/logic/PropertyConfigurator.h"

#include "core/Property.h"

#include <cmath>

namespace KRN {

void PropertyConfigurator::declareProperties(ComponentProperties<PropertyConfigurator>& p)
{
    p.field("value", &PropertyConfigurator::value, &Def::value);
}

void PropertyConfigurator::setProperty(Component* target, unsigned int)
{
    m_targetProperty->setString(target, value.c_str());
}

void PropertyConfiguratorBool::declareProperties(ComponentProperties<PropertyConfiguratorBool>& p)
{
    p.field("value", &PropertyConfiguratorBool::value, &Def::value);
}

void PropertyConfiguratorBool::setProperty(Component* target, unsigned int)
{
    // Goes out as a bare address; setPath has already turned away properties whose storage differs
    // from a bool's.
    m_targetProperty->setValue(target, &value);
}

void PropertyConfiguratorF32::declareProperties(ComponentProperties<PropertyConfiguratorF32>& p)
{
    p.field("value", &PropertyConfiguratorF32::value, &Def::value);
    p.field("fallOff", &PropertyConfiguratorF32::fallOff, &Def::fallOff);
}

void PropertyConfiguratorF32::setProperty(Component* target, unsigned int depth)
{
    // With value 8 and fallOff 3, depths 0, 1 and 2 get 8, 2 and 0.5. The cast comes before the
    // minus because depth is unsigned and would wrap.
    const float written = value * std::pow(fallOff + 1.0f, -static_cast<float>(depth));
    m_targetProperty->setValue(target, &written);
}

void PropertyConfiguratorCallback::setProperty(Component* target, unsigned int)
{
    m_targetProperty->call(target);
}

KRN_REGISTER_COMPONENT(PropertyConfigurator)
KRN_REGISTER_COMPONENT(PropertyConfiguratorBool)
KRN_REGISTER_COMPONENT(PropertyConfiguratorF32)
KRN_REGISTER_COMPONENT(PropertyConfiguratorCallback)

} // namespace KRN
