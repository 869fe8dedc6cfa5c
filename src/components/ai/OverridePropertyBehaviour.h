#pragma once

#include "components/ai/Behaviour.h"
#include "components/logic/HeldReference.h"

#include <string>

namespace KRN {

// While its state lasts, gives one property of another component the text
// "value", and puts the old value back when the state ends. A property with
// the override pair ("override<Name>" / "reset<Name>") is written through
// the override and reset by its callback, so its saved value stays; any
// other property is written directly and gets back the text it had at
// SceneLoaded (not the one it had on entry). It never switches itself on.
//
// Both references are held by handle: a target destroyed meanwhile is
// never written. A path without "/" names no property; it is reported once
// and the behaviour does nothing.
class OverridePropertyBehaviour : public Behaviour {
    KRN_COMPONENT(OverridePropertyBehaviour, Behaviour, 0)
public:
    struct Def : Behaviour::Def {
        Symbol path;
        std::string value;
    };

    static void declareProperties(ComponentProperties<OverridePropertyBehaviour>& p);
    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum) {}

    Symbol path() const { return m_path; }
    // From SceneLoaded on, resolves the references again.
    virtual void setPath(Symbol path);

    void onEnterState(void* payload) override;
    void onExitState(void* payload) override;

    // The path with its property name preceded by `prefix` ("override",
    // "reset") and the name's first letter upper-cased when it is a-z;
    // empty for a path without "/".
    static std::string pairedName(const char* path, const char* prefix);

    const PropertyReference* target() const { return m_target.get(); }
    const PropertyReference* reset() const { return m_reset.get(); }
    const std::string& savedText() const { return m_saved; }

    std::string value;

private:
    void resolve();

    Symbol m_path;
    HeldReference m_target;
    HeldReference m_reset;
    std::string m_saved;
    bool m_reported = false;
};

} // namespace KRN
