#pragma once

#include "components/logic/HeldReference.h"
#include "components/logic/OnEvent.h"

namespace KRN {

// The base of the components that act on one property of the scene when
// their event fires: the target, named by "path" relative to the owner node
// and resolved once the scene has loaded (or at once when the path is
// written later). A path that names nothing makes the component do nothing,
// silently. The owner node is marked dynamic, since its component changes
// the scene at run time.
//
// A class that writes typed values passes the property type id it writes
// to the constructor: a target that stores another type is refused at
// resolution, with one note to the editor's notifications.
class EventPropertyBase : public OnEvent {
    KRN_ABSTRACT_COMPONENT(EventPropertyBase, OnEvent)
public:
    struct Def : OnEvent::Def {
        Symbol path;
    };

    // valueType: the property type id of the values written (0: any).
    explicit EventPropertyBase(int32_t valueType = 0) : m_valueType(valueType) {}

    static void declareProperties(ComponentProperties<EventPropertyBase>& p);

    void init(void* data, InitStage::Enum stage) override;

    // Stores the path; from SceneLoaded on also resolves it.
    virtual void setPath(Symbol path);
    Symbol path() const { return m_path; }

    // The target while it resolves and lives; null otherwise.
    const PropertyReference* target() const { return m_target.get(); }
    int32_t valueType() const { return m_valueType; }

protected:
    // Stores a path of this component and, once the component has reached
    // SceneLoaded, resolves it into held (see resolve).
    void setHeldPath(Symbol& stored, HeldReference& held, Symbol path, const char* which, bool mustRead);
    // Resolves a path of this component into held, telling the editor's
    // notifications when it names a property of the wrong kind (mustRead: one
    // that cannot be read). which names
    // the path's property in the note ("path", "sourcePath").
    void resolve(HeldReference& held, Symbol path, const char* which, bool mustRead);

private:
    Symbol m_path;
    HeldReference m_target;
    int32_t m_valueType;
};

} // namespace KRN
