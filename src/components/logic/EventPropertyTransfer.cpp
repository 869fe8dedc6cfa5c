#include "components/logic/EventPropertyTransfer.h"

#include <string>

namespace KRN {

void EventPropertyTransfer::declareProperties(ComponentProperties<EventPropertyTransfer>& p)
{
    p.accessor<PropertyType::Path>("sourcePath", &EventPropertyTransfer::sourcePath,
                                   &EventPropertyTransfer::setSourcePath, &Def::sourcePath);
}

void EventPropertyTransfer::init(void* data, InitStage::Enum stage)
{
    EventPropertyBase::init(data, stage);
    if (stage == InitStage::Allocated)
        m_source.clear();
    else if (stage == InitStage::SceneLoaded)
        setSourcePath(m_sourcePath);
}

void EventPropertyTransfer::setSourcePath(Symbol path)
{
    // Any property can be read as text: a callback reads as the empty text.
    setHeldPath(m_sourcePath, m_source, path, "sourcePath", false);
}

void EventPropertyTransfer::onEvent(void*)
{
    // The target first: without one the source is not read at all.
    const PropertyReference* target = this->target();
    if (!target)
        return;
    const PropertyReference* source = this->source();
    if (!source)
        return;
    // Any length: a long text arrives whole.
    std::string text;
    source->property->getString(source->object, text);
    target->property->setString(target->object, text.c_str());
}

KRN_REGISTER_COMPONENT(EventPropertyTransfer)

} // namespace KRN
