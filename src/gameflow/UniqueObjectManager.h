#pragma once

#include "base/Singleton.h"
#include "base/Symbol.h"
#include "gameflow/UniqueObjectInfo.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace KRN {

class Component;
class Node;
class UniqueObject;

// The memory of unique objects kept across levels and runs of the game:
// - consumed objects, per template, in the order consumed (collected slivers);
// - stored objects, per container and template, in the order stored (shards
//   on a pedestal); and template-less storage, which is never saved;
// - the last activated checkpoint.
// Only identities are kept, never pointers, so the records outlive levels.
//
// The save user's records live in "<sync folder>user.uo.xml", written and read
// through SaveFiles (atomic writes; a damaged file is set aside and its backup
// read). In edit mode (no save user) nothing is read or written, and every
// level load empties the records.
//
// Nothing checks for duplicates: storing or consuming an identity twice
// records it twice. Unknown templates and unregistered containers answer 0,
// false or an empty identity; storing into them does nothing.
class UniqueObjectManager {
public:
    using InfoList = std::vector<UniqueObjectInfo>;

    // Template names ordered by their texts: a stable order for the file.
    // Looked up by text, so a name never interned finds nothing.
    struct ByText {
        using is_transparent = void;
        bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
    };
    using TemplateLists = std::map<FixedSymbol, InfoList, ByText>;

    // What the manager reads of a UniqueObject component, a class of the flow
    // components above game flow: its identity. The class installs it when it
    // registers.
    struct ObjectAccess {
        const char* className = "UniqueObject";
        UniqueObjectInfo (*info)(const UniqueObject* object) = nullptr;
        // The component as a UniqueObject (one of the class or a derived one).
        const UniqueObject* (*fromComponent)(const Component* component) = nullptr;
    };
    static ObjectAccess& objectAccess();

    // reset().
    void init();
    void shutdown() {}
    // Empties every record and the checkpoint.
    void reset();
    // Replaces the records with the save user's file. A missing or unreadable
    // file leaves them empty (and an empty file in its place; a damaged one
    // was set aside first).
    void load();
    // Writes the save user's records; false when the file could not be
    // written (the earlier file stays).
    bool save();
    // reset(), then deletes the file.
    void removeUser();
    // The file: the save user's prefix and "uo.xml"; empty without a sync folder.
    static std::string filePath();

    // ---- Consumed objects

    // Appends the identity to its template's list, then emits the global
    // event "consumedUniqueObject" with a pointer to a copy of it.
    void consumeObject(UniqueObject* object);
    void consumeObject(const UniqueObjectInfo& info);
    // Takes the most recently consumed identity of the template out; an
    // empty identity when there is none.
    UniqueObjectInfo dispenseObject(const char* templateName);
    unsigned numConsumedObjects(const char* templateName) const;
    // The exact identity was consumed.
    bool isObjectConsumed(const UniqueObjectInfo& info) const;
    bool isObjectConsumed(UniqueObject* object) const;
    // An identity of that path and template was consumed, in any level.
    bool isObjectConsumed(FixedSymbol path, FixedSymbol templateName) const;
    // Forgets every consumed object of every template.
    void purgeConsumedObjects();

    // ---- Stored objects with templates

    // The container gets an entry and an empty list for the template; what
    // is there already stays.
    void registerTemplateStorage(const char* templateName, UniqueObject* container);
    void registerTemplateStorage(const char* templateName, const UniqueObjectInfo& container);
    // Appends the object to the container's list of the object's own
    // template; nothing when that list is not registered.
    void storeTemplateObject(const UniqueObjectInfo& container, const UniqueObjectInfo& object);
    unsigned numStoredTemplateObjects(const UniqueObjectInfo& container, const char* templateName) const;
    // Any list of any container holds the identity.
    bool isObjectTemplateStored(UniqueObject* object) const;
    bool isObjectTemplateStored(const UniqueObjectInfo& object) const;
    // Drops every template list of the container (its entry stays).
    void purgeTemplateObjects(const UniqueObjectInfo& container);

    // ---- Template-less storage (never saved)

    void registerStorage(UniqueObject* container);
    void storeObject(const UniqueObjectInfo& container, const UniqueObjectInfo& object);
    void storeObject(UniqueObject* container, UniqueObject* object);
    bool isObjectStored(const UniqueObjectInfo& object, const UniqueObjectInfo& container) const;
    // A null container: stored in any container.
    bool isObjectStored(UniqueObject* object, UniqueObject* container) const;
    unsigned numObjectsStored(UniqueObject* container) const;

    // ---- Queries over the scene

    // The node of the first UniqueObject (active or not, in pool order) with
    // that original path and level; the empty level matches any level.
    Node* find(Symbol level, Symbol path) const;
    // Neither consumed nor stored anywhere.
    bool isObjectInLevel(UniqueObject* object) const;

    // ---- Checkpoint

    const UniqueObjectInfo& checkpoint() const { return m_checkpoint; }
    void setCheckpoint(const UniqueObjectInfo& info) { m_checkpoint = info; }

    // ---- Read access (tests, statistics)

    const std::map<FixedSymbol, InfoList, ByText>& consumedObjects() const { return m_consumed; }
    const std::map<UniqueObjectInfo, TemplateLists>& storedTemplateObjects() const { return m_storedTemplate; }

private:
    std::map<FixedSymbol, InfoList, ByText> m_consumed;
    std::map<UniqueObjectInfo, TemplateLists> m_storedTemplate;
    std::map<UniqueObjectInfo, InfoList> m_stored;
    UniqueObjectInfo m_checkpoint;
};

} // namespace KRN
