/*
 * Holds what a property link does whatever its value type: declaring its saved fields, its
 * start-up and the setting of its source path. The typed copy itself is syncProperties in the
 * header's template, whose instances are registered at the end together with the abstract base.
 */
#include "components/logic/LinkProperties.h"

namespace KRN {

void LinkProperties::declareProperties(ComponentProperties<LinkProperties>& p)
{
    p.accessor<PropertyType::Path>("sourcePath", &LinkProperties::sourcePath, &LinkProperties::setSourcePath,
                                   &Def::sourcePath);
    p.field("syncOnUpdate", &LinkProperties::syncOnUpdate, &Def::syncOnUpdate);
}

void LinkProperties::init(void* data, InitStage::Enum stage)
{
    EventPropertyBase::init(data, stage);
    // A reused slot must not keep the reference of the link that lived there before. At
    // SceneLoaded the stored path is set once more, since setting it at an earlier stage only
    // stores it; the call is virtual, so a derived class's setter runs here too.
    if (stage == InitStage::Allocated)
        m_source.clear();
    else if (stage == InitStage::SceneLoaded)
        setSourcePath(m_sourcePath);
}

void LinkProperties::setSourcePath(Symbol path) { setHeldPath(m_sourcePath, m_source, path, "sourcePath", true); }

KRN_REGISTER_COMPONENT(LinkProperties)
KRN_REGISTER_COMPONENT(LinkPropertiesF32)
KRN_REGISTER_COMPONENT(LinkPropertiesF64)
KRN_REGISTER_COMPONENT(LinkPropertiesU64)
KRN_REGISTER_COMPONENT(LinkPropertiesI64)
KRN_REGISTER_COMPONENT(LinkPropertiesU32)
KRN_REGISTER_COMPONENT(LinkPropertiesI32)
KRN_REGISTER_COMPONENT(LinkPropertiesU16)
KRN_REGISTER_COMPONENT(LinkPropertiesI16)
KRN_REGISTER_COMPONENT(LinkPropertiesU8)
KRN_REGISTER_COMPONENT(LinkPropertiesI8)
KRN_REGISTER_COMPONENT(LinkPropertiesBool)
KRN_REGISTER_COMPONENT(LinkPropertiesSymbol)
KRN_REGISTER_COMPONENT(LinkPropertiesName)
KRN_REGISTER_COMPONENT(LinkPropertiesV2f)
KRN_REGISTER_COMPONENT(LinkPropertiesV3f)
KRN_REGISTER_COMPONENT(LinkPropertiesV4f)
KRN_REGISTER_COMPONENT(LinkPropertiesColor4f)
KRN_REGISTER_COMPONENT(LinkPropertiesF32Array)
KRN_REGISTER_COMPONENT(LinkPropertiesU8Array)
KRN_REGISTER_COMPONENT(LinkPropertiesV2fArray)
KRN_REGISTER_COMPONENT(LinkPropertiesSymbolArray)
KRN_REGISTER_COMPONENT(LinkPropertiesFixedSymbolArray)
KRN_REGISTER_COMPONENT(LinkPropertiesBodyType)

} // namespace KRN
