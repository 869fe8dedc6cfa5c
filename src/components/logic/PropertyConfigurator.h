#pragma once

#include "components/logic/PropertyConfiguratorBase.h"

#include <string>

namespace KRN {

// The configurator members: what each writes into every target of the walk.

// "value" as text, parsed by the target property in its own value type.
class PropertyConfigurator : public PropertyConfiguratorBase {
    KRN_COMPONENT(PropertyConfigurator, PropertyConfiguratorBase, 0)
public:
    struct Def : PropertyConfiguratorBase::Def {
        std::string value;
    };

    static void declareProperties(ComponentProperties<PropertyConfigurator>& p);
    void setProperty(Component* target, unsigned int depth) override;

    std::string value;
};

// "value" as a raw bool; the target must store a bool.
class PropertyConfiguratorBool : public PropertyConfiguratorBase {
    KRN_COMPONENT(PropertyConfiguratorBool, PropertyConfiguratorBase, 0)
public:
    struct Def : PropertyConfiguratorBase::Def {
        bool value = false;
    };

    PropertyConfiguratorBool() : PropertyConfiguratorBase(PropertyType::Bool) {}
    static void declareProperties(ComponentProperties<PropertyConfiguratorBool>& p);
    void setProperty(Component* target, unsigned int depth) override;

    bool value = false;
};

// "value" × ("fallOff" + 1)^-depth as a raw f32: with fall-off 1 each level
// down gets half of the one above. The target must store an f32.
class PropertyConfiguratorF32 : public PropertyConfiguratorBase {
    KRN_COMPONENT(PropertyConfiguratorF32, PropertyConfiguratorBase, 0)
public:
    struct Def : PropertyConfiguratorBase::Def {
        float value = 0.0f;
        float fallOff = 0.0f;
    };

    PropertyConfiguratorF32() : PropertyConfiguratorBase(PropertyType::F32) {}
    static void declareProperties(ComponentProperties<PropertyConfiguratorF32>& p);
    void setProperty(Component* target, unsigned int depth) override;

    float value = 0.0f;
    float fallOff = 0.0f;
};

// Calls the target's callback property (a value property ignores the call).
class PropertyConfiguratorCallback : public PropertyConfiguratorBase {
    KRN_COMPONENT(PropertyConfiguratorCallback, PropertyConfiguratorBase, 0)
public:
    struct Def : PropertyConfiguratorBase::Def {};

    void setProperty(Component* target, unsigned int depth) override;
};

} // namespace KRN
