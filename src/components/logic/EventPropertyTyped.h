#pragma once

#include "components/logic/EventPropertyBase.h"
#include "core/Layer.h"

#include <string>
#include <vector>

namespace KRN {

// The value an event property of a type id writes when its Def gives none.
template <class T, int32_t TypeId>
T eventPropertyDefault()
{
    if constexpr (TypeId == PropertyType::Color4f)
        return T(1.0f, 1.0f, 1.0f, 1.0f); // opaque white
    else if constexpr (TypeId == int32_t(Layer::EnumId))
        return Layer::Main;
    else
        return T{};
}

// Writes its constant "value" into the target each time its event fires.
// One class per value type, all from this template: T is the value, TypeId
// the property type id of "value" and of the target, Name the class name.
// The target gets the value through its own setValue (a setter runs, a
// field is overwritten); a target of another type is refused.
template <class T, int32_t TypeId, ComponentClassName Name>
class EventPropertyValue : public EventPropertyBase {
    KRN_COMPONENT_NAMED(EventPropertyValue, Name.text, EventPropertyBase, 0)
public:
    using Value = T;
    static constexpr int32_t ValueType = TypeId;

    struct Def : EventPropertyBase::Def {
        T value = eventPropertyDefault<T, TypeId>();
    };

    EventPropertyValue() : EventPropertyBase(TypeId) {}

    static void declareProperties(ComponentProperties<EventPropertyValue>& p)
    {
        p.template field<TypeId>("value", &EventPropertyValue::value, &Def::value);
    }

    void onEvent(void*) override
    {
        if (const PropertyReference* target = this->target())
            target->property->setValue(target->object, &value);
    }

    T value = eventPropertyDefault<T, TypeId>();
};

// The members, one line each (EventPropertyBool and EventPropertyV2f do more
// and have classes of their own).
using EventPropertyF32 = EventPropertyValue<float, PropertyType::F32, "EventPropertyF32">;
using EventPropertyF64 = EventPropertyValue<double, PropertyType::F64, "EventPropertyF64">;
using EventPropertyU64 = EventPropertyValue<uint64_t, PropertyType::U64, "EventPropertyU64">;
using EventPropertyI64 = EventPropertyValue<int64_t, PropertyType::I64, "EventPropertyI64">;
using EventPropertyU32 = EventPropertyValue<uint32_t, PropertyType::U32, "EventPropertyU32">;
using EventPropertyI32 = EventPropertyValue<int32_t, PropertyType::I32, "EventPropertyI32">;
using EventPropertyU16 = EventPropertyValue<uint16_t, PropertyType::U16, "EventPropertyU16">;
using EventPropertyI16 = EventPropertyValue<int16_t, PropertyType::I16, "EventPropertyI16">;
using EventPropertyU8 = EventPropertyValue<uint8_t, PropertyType::U8, "EventPropertyU8">;
using EventPropertyI8 = EventPropertyValue<int8_t, PropertyType::I8, "EventPropertyI8">;
using EventPropertySymbol = EventPropertyValue<Symbol, PropertyType::Symbol, "EventPropertySymbol">;
using EventPropertyFixedSymbol = EventPropertyValue<FixedSymbol, PropertyType::FixedSymbol, "EventPropertyFixedSymbol">;
using EventPropertyName = EventPropertyValue<Symbol, PropertyType::Name, "EventPropertyName">;
using EventPropertyV3f = EventPropertyValue<V3f, PropertyType::V3f, "EventPropertyV3f">;
using EventPropertyV4f = EventPropertyValue<V4f, PropertyType::V4f, "EventPropertyV4f">;
using EventPropertyColor4f = EventPropertyValue<Color4f, PropertyType::Color4f, "EventPropertyColor4f">;
using EventPropertyF32Array = EventPropertyValue<std::vector<float>, PropertyType::F32Array, "EventPropertyF32Array">;
using EventPropertyU8Array = EventPropertyValue<std::vector<uint8_t>, PropertyType::U8Array, "EventPropertyU8Array">;
using EventPropertyV2fArray = EventPropertyValue<std::vector<V2f>, PropertyType::V2fArray, "EventPropertyV2fArray">;
using EventPropertySymbolArray =
    EventPropertyValue<std::vector<Symbol>, PropertyType::SymbolArray, "EventPropertySymbolArray">;
using EventPropertyFixedSymbolArray =
    EventPropertyValue<std::vector<FixedSymbol>, PropertyType::FixedSymbolArray, "EventPropertyFixedSymbolArray">;
using EventPropertyLayer = EventPropertyValue<Layer::Value, int32_t(Layer::EnumId), "EventPropertyLayer">;
// The body-type enum "BodyType": "static" 0, "kinematic" 1, "dynamic" 2.
using EventPropertyBodyType = EventPropertyValue<uint32_t, 55, "EventPropertyBodyType">;

} // namespace KRN
