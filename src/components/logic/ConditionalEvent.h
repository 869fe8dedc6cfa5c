#pragma once

#include "components/logic/DelayedEventSender.h"
#include "components/logic/HeldReference.h"
#include "math/Types.h"

#include <box2d/b2_body.h>

#include <cstring>
#include <type_traits>
#include <vector>

namespace KRN {

// The comparisons of the enum "Conditional"; the property read is always on
// the left. Any other number compares as NotEqual.
namespace Conditionals {
enum Enum : uint32_t { Equal = 0, MoreThan = 1, LessThan = 2, NotEqual = 3 };
constexpr int32_t EnumId = 72;
} // namespace Conditionals

// Each time its event fires, reads the property "path" names, compares it
// with the member's "value" by "condition" and sends "sendEvent" when that
// holds, else "sendNegativeEvent". With "delay" above 0 the positive send is
// the sender's single movable task and each negative result schedules an
// emission of its own; otherwise the send happens inside onEvent.
// "cancelEvent" withdraws the pending positive send and the latest negative
// one only. A result never cancels the other outcome's pending send.
//
// The path is resolved when it is set (from SceneLoaded on), not per event,
// and must name a readable property of the member's value type; anything
// else, or a node or component destroyed since, counts as no property: each
// event then posts a warning and sends nothing.
class ConditionalEvent : public DelayedEventSender {
    KRN_ABSTRACT_COMPONENT(ConditionalEvent, DelayedEventSender)
public:
    struct Def : DelayedEventSender::Def {
        Symbol path;
        Symbol sendNegativeEvent;
        Conditionals::Enum condition = Conditionals::Equal;
    };

    explicit ConditionalEvent(int32_t valueType) : m_valueType(valueType) {}

    static void declareProperties(ComponentProperties<ConditionalEvent>& p);

    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;
    void onEvent(void* payload) override;
    void onCancelEvent(void* payload) override;

    // Whether the property's value stands in "condition" to "value"; called
    // only with a live reference.
    virtual bool evaluate() const = 0;

    Symbol path() const { return m_path; }
    // Stores the path; from SceneLoaded on a non-empty one is resolved at
    // once (an empty one keeps the reference resolved before).
    void setPath(Symbol path);

    Symbol sendNegativeEvent() const { return m_sendNegativeEvent; }
    void setSendNegativeEvent(Symbol name) { m_sendNegativeEvent = name; }
    Conditionals::Enum condition() const { return m_condition; }
    void setCondition(Conditionals::Enum condition) { m_condition = condition; }
    int32_t valueType() const { return m_valueType; }
    // The property compared: null when unresolved or gone.
    const PropertyReference* reference() const { return m_reference.get(); }
    // Whether the latest delayed negative emission is still to come.
    bool negativePending() const;

private:
    Symbol m_path;
    Symbol m_sendNegativeEvent;
    Conditionals::Enum m_condition = Conditionals::Equal;
    HeldReference m_reference;
    // The latest delayed negative emission (the cancel event stops it) and
    // every one still to come (removal stops them all).
    PoolHandle m_negativeEmission;
    std::vector<PoolHandle> m_negativeEmissions;
    int32_t m_valueType;
};

// The comparison of one member type: exact for floats (a NaN holds only for
// NotEqual), byte-wise text order for the names, signed for the body type.
template <class T>
bool conditionHolds(const T& read, const T& value, Conditionals::Enum condition)
{
    if constexpr (std::is_same_v<T, Symbol> || std::is_same_v<T, FixedSymbol>) {
        switch (condition) {
        case Conditionals::Equal:
            return read == value;
        case Conditionals::MoreThan:
            return std::strcmp(read.c_str(), value.c_str()) > 0;
        case Conditionals::LessThan:
            return std::strcmp(read.c_str(), value.c_str()) < 0;
        default:
            return read != value;
        }
    } else if constexpr (std::is_enum_v<T>) {
        return conditionHolds(int32_t(read), int32_t(value), condition);
    } else {
        switch (condition) {
        case Conditionals::Equal:
            return read == value;
        case Conditionals::MoreThan:
            return read > value;
        case Conditionals::LessThan:
            return read < value;
        default:
            return read != value;
        }
    }
}

// One member per value type, all from this template: T is the value, TypeId
// the property type id of "value" and of the property compared, Name the
// class name.
template <class T, int32_t TypeId, ComponentClassName Name>
class ConditionalEventValue : public ConditionalEvent {
    KRN_COMPONENT_NAMED(ConditionalEventValue, Name.text, ConditionalEvent, 0)
public:
    using Value = T;
    static constexpr int32_t ValueType = TypeId;
    // A flag compares against true unless told otherwise.
    static T defaultValue()
    {
        if constexpr (std::is_same_v<T, bool>)
            return true;
        else
            return T{};
    }

    struct Def : ConditionalEvent::Def {
        T value = defaultValue();
    };

    ConditionalEventValue() : ConditionalEvent(TypeId) {}

    static void declareProperties(ComponentProperties<ConditionalEventValue>& p)
    {
        p.template field<TypeId>("value", &ConditionalEventValue::value, &Def::value);
    }

    bool evaluate() const override
    {
        const PropertyReference* r = reference();
        T read = defaultValue();
        r->property->getValue(r->object, &read);
        return conditionHolds(read, value, condition());
    }

    T value = defaultValue();
};

using ConditionalEventBool = ConditionalEventValue<bool, PropertyType::Bool, "ConditionalEventBool">;
using ConditionalEventF32 = ConditionalEventValue<float, PropertyType::F32, "ConditionalEventF32">;
using ConditionalEventF64 = ConditionalEventValue<double, PropertyType::F64, "ConditionalEventF64">;
using ConditionalEventU64 = ConditionalEventValue<uint64_t, PropertyType::U64, "ConditionalEventU64">;
using ConditionalEventI64 = ConditionalEventValue<int64_t, PropertyType::I64, "ConditionalEventI64">;
using ConditionalEventU32 = ConditionalEventValue<uint32_t, PropertyType::U32, "ConditionalEventU32">;
using ConditionalEventI32 = ConditionalEventValue<int32_t, PropertyType::I32, "ConditionalEventI32">;
using ConditionalEventU16 = ConditionalEventValue<uint16_t, PropertyType::U16, "ConditionalEventU16">;
using ConditionalEventI16 = ConditionalEventValue<int16_t, PropertyType::I16, "ConditionalEventI16">;
using ConditionalEventU8 = ConditionalEventValue<uint8_t, PropertyType::U8, "ConditionalEventU8">;
using ConditionalEventI8 = ConditionalEventValue<int8_t, PropertyType::I8, "ConditionalEventI8">;
using ConditionalEventSymbol = ConditionalEventValue<Symbol, PropertyType::Symbol, "ConditionalEventSymbol">;
using ConditionalEventFixedSymbol =
    ConditionalEventValue<FixedSymbol, PropertyType::FixedSymbol, "ConditionalEventFixedSymbol">;
// The body-type enum "BodyType": "static" 0, "kinematic" 1, "dynamic" 2.
using ConditionalEventBodyType = ConditionalEventValue<b2BodyType, 55, "ConditionalEventBodyType">;

} // namespace KRN
