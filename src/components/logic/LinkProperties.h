#pragma once

#include "components/logic/EventPropertyBase.h"

#include <vector>

namespace KRN {

// Copies the value of one property (the source, "sourcePath") into another
// (the target, "path") when the event fires, on "trigger", and with
// "syncOnUpdate" once per frame in FrameLogic while active. The copy is
// typed: both properties must store the member's value type (anything else
// is refused at resolution, with one note to the editor's notifications),
// and the source must be readable. Nothing is copied at load time.
class LinkProperties : public EventPropertyBase {
    KRN_ABSTRACT_COMPONENT(LinkProperties, EventPropertyBase)
public:
    struct Def : EventPropertyBase::Def {
        Symbol sourcePath;
        bool syncOnUpdate = false;
    };

    explicit LinkProperties(int32_t valueType) : EventPropertyBase(valueType) {}

    static void declareProperties(ComponentProperties<LinkProperties>& p);
    void init(void* data, InitStage::Enum stage) override;
    // The payload plays no part: every sender gets the same copy.
    void onEvent(void*) override { syncProperties(); }

    // The typed copy from source to target; nothing unless both resolve and live.
    virtual void syncProperties() = 0;
    // Stores the path; from SceneLoaded on also resolves it.
    virtual void setSourcePath(Symbol path);
    Symbol sourcePath() const { return m_sourcePath; }
    const PropertyReference* source() const { return m_source.get(); }

    bool syncOnUpdate = false;

private:
    Symbol m_sourcePath;
    HeldReference m_source;
};

// One link class per value type, all from this template: T is the value,
// TypeId the property type id both ends must have, Name the class name.
template <class T, int32_t TypeId, ComponentClassName Name>
class LinkPropertiesValue : public LinkProperties {
    KRN_COMPONENT_NAMED(LinkPropertiesValue, Name.text, LinkProperties, UpdateStage::FrameLogic)
public:
    using Value = T;
    static constexpr int32_t ValueType = TypeId;

    // A member saves exactly what every link saves.
    using Def = LinkProperties::Def;

    LinkPropertiesValue() : LinkProperties(TypeId) {}

    void syncProperties() override
    {
        const PropertyReference* target = this->target();
        if (!target || !this->source())
            return;
        // A fresh value each time: an array source fills an empty array.
        const T value = getSourceValue();
        target->property->setValue(target->object, &value);
    }

    // The source's value; a class deriving from a member may change it here.
    virtual T getSourceValue() const
    {
        T value{};
        if (const PropertyReference* source = this->source())
            source->property->getValue(source->object, &value);
        return value;
    }

    virtual void update(UpdateStage::Enum)
    {
        if (syncOnUpdate)
            syncProperties();
    }
};

// The members, one line each. There is none for fixed names and layers.
using LinkPropertiesF32 = LinkPropertiesValue<float, PropertyType::F32, "LinkPropertiesF32">;
using LinkPropertiesF64 = LinkPropertiesValue<double, PropertyType::F64, "LinkPropertiesF64">;
using LinkPropertiesU64 = LinkPropertiesValue<uint64_t, PropertyType::U64, "LinkPropertiesU64">;
using LinkPropertiesI64 = LinkPropertiesValue<int64_t, PropertyType::I64, "LinkPropertiesI64">;
using LinkPropertiesU32 = LinkPropertiesValue<uint32_t, PropertyType::U32, "LinkPropertiesU32">;
using LinkPropertiesI32 = LinkPropertiesValue<int32_t, PropertyType::I32, "LinkPropertiesI32">;
using LinkPropertiesU16 = LinkPropertiesValue<uint16_t, PropertyType::U16, "LinkPropertiesU16">;
using LinkPropertiesI16 = LinkPropertiesValue<int16_t, PropertyType::I16, "LinkPropertiesI16">;
using LinkPropertiesU8 = LinkPropertiesValue<uint8_t, PropertyType::U8, "LinkPropertiesU8">;
using LinkPropertiesI8 = LinkPropertiesValue<int8_t, PropertyType::I8, "LinkPropertiesI8">;
using LinkPropertiesBool = LinkPropertiesValue<bool, PropertyType::Bool, "LinkPropertiesBool">;
using LinkPropertiesSymbol = LinkPropertiesValue<Symbol, PropertyType::Symbol, "LinkPropertiesSymbol">;
using LinkPropertiesName = LinkPropertiesValue<Symbol, PropertyType::Name, "LinkPropertiesName">;
using LinkPropertiesV2f = LinkPropertiesValue<V2f, PropertyType::V2f, "LinkPropertiesV2f">;
using LinkPropertiesV3f = LinkPropertiesValue<V3f, PropertyType::V3f, "LinkPropertiesV3f">;
using LinkPropertiesV4f = LinkPropertiesValue<V4f, PropertyType::V4f, "LinkPropertiesV4f">;
using LinkPropertiesColor4f = LinkPropertiesValue<Color4f, PropertyType::Color4f, "LinkPropertiesColor4f">;
using LinkPropertiesF32Array = LinkPropertiesValue<std::vector<float>, PropertyType::F32Array, "LinkPropertiesF32Array">;
using LinkPropertiesU8Array =
    LinkPropertiesValue<std::vector<uint8_t>, PropertyType::U8Array, "LinkPropertiesU8Array">;
using LinkPropertiesV2fArray = LinkPropertiesValue<std::vector<V2f>, PropertyType::V2fArray, "LinkPropertiesV2fArray">;
using LinkPropertiesSymbolArray =
    LinkPropertiesValue<std::vector<Symbol>, PropertyType::SymbolArray, "LinkPropertiesSymbolArray">;
using LinkPropertiesFixedSymbolArray =
    LinkPropertiesValue<std::vector<FixedSymbol>, PropertyType::FixedSymbolArray, "LinkPropertiesFixedSymbolArray">;
// The body-type enum "BodyType".
using LinkPropertiesBodyType = LinkPropertiesValue<uint32_t, 55, "LinkPropertiesBodyType">;

} // namespace KRN
