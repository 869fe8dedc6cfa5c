#pragma once

#include "components/logic/EventPropertyBase.h"

namespace KRN {

// Copies the source property ("sourcePath") into the target as text, so it
// converts between types the way the texts read: an f32 of 1.5 becomes the
// i32 1, a bool "true", an enum its label. A source without a text (an
// empty name, a callback) writes the empty text.
class EventPropertyTransfer : public EventPropertyBase {
    KRN_COMPONENT(EventPropertyTransfer, EventPropertyBase, 0)
public:
    struct Def : EventPropertyBase::Def {
        Symbol sourcePath;
    };

    static void declareProperties(ComponentProperties<EventPropertyTransfer>& p);
    void init(void* data, InitStage::Enum stage) override;
    void onEvent(void* payload) override;

    // Stores the path; from SceneLoaded on also resolves it.
    void setSourcePath(Symbol path);
    Symbol sourcePath() const { return m_sourcePath; }
    const PropertyReference* source() const { return m_source.get(); }

private:
    Symbol m_sourcePath;
    HeldReference m_source;
};

} // namespace KRN
