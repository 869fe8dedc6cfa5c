#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"

namespace KRN {

// A variable of level logic: one typed value on a node, found by the path
// "<class>/value". Setters and links write it, conditional events read it.
// It does nothing else: never updated, no events; active or not it reads and
// writes the same. The value is saved only with its Def (no sync hint, so
// progress files leave it out).
class Store : public Component {
    KRN_ABSTRACT_COMPONENT(Store, Component)
public:
    struct Def : Component::Def {};
};

// One store class per value type: T is the value, TypeId its property type
// id, Name the class name.
template <class T, int32_t TypeId, ComponentClassName Name>
class StoreValue : public Store {
    KRN_COMPONENT_NAMED(StoreValue, Name.text, Store, 0)
public:
    using Value = T;
    static constexpr int32_t ValueType = TypeId;

    struct Def : Store::Def {
        T value = T{};
    };

    static void declareProperties(ComponentProperties<StoreValue>& p)
    {
        p.template field<TypeId>("value", &StoreValue::value, &Def::value);
    }

    T value = T{};
};

using StoreBool = StoreValue<bool, PropertyType::Bool, "StoreBool">;
using StoreF32 = StoreValue<float, PropertyType::F32, "StoreF32">;
using StoreU32 = StoreValue<uint32_t, PropertyType::U32, "StoreU32">;
using StoreV2f = StoreValue<V2f, PropertyType::V2f, "StoreV2f">;
using StoreSymbol = StoreValue<Symbol, PropertyType::Symbol, "StoreSymbol">;

} // namespace KRN
