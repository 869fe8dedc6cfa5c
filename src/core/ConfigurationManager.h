#pragma once

#include "base/Singleton.h"
#include "base/Symbol.h"
#include "core/Property.h"
#include "core/PropertyTypes.h"
#include "utils/StringUtils.h"

#include <map>
#include <memory>
#include <string>
#include <type_traits>

class TiXmlElement;

namespace KRN {

// The configuration store: named values in named groups, read from the
// "config" scene files of every scope and from the user's "Options.xml",
// changed by game code and written back to the file of the scope each value
// belongs to.
//
// Scopes: the first file that sets a key keeps it (global, project, the
// environments and the level are read in that order), so a later file cannot
// change a key an earlier one set. The user's choices (the scope "user": the
// user file, read last, and the settings the user applies) take any key, so
// they win over the files' defaults and each new choice over the last. Code
// passes no scope and can always change a value; a value set by code on an
// entry no file claimed belongs to "user" too. "Options.xml" holds the user's.
//
// A bound entry reads and writes a reflective property of a live object
// instead of its own text, so the running system shows the configured value
// and saving writes the live one.
class ConfigurationManager {
public:
    class Group;

    // The property an entry is bound to and the object it acts on.
    struct Binding {
        PropertyBase* property = nullptr;
        void* object = nullptr;
        Symbol key;
    };

    class Entry {
    public:
        FixedSymbol key() const { return m_key; }
        Group* group() const { return m_group; }
        FixedSymbol scope() const { return m_scope; }
        bool show() const { return m_show; }
        bool persistent() const { return m_persistent; }
        // Created or set by an element of a file.
        bool fromFile() const { return m_fromFile; }
        const Binding* binding() const { return m_binding.get(); }
        // The stored text of an unbound entry (a bound one reads its property).
        const std::string& text() const { return m_value; }

    private:
        friend class ConfigurationManager;

        FixedSymbol m_key;
        std::string m_value;
        std::unique_ptr<Binding> m_binding;
        FixedSymbol m_scope;
        Group* m_group = nullptr;
        bool m_show = true;
        bool m_persistent = false;
        bool m_fromFile = false;
    };

    class Group {
    public:
        using Entries = std::map<FixedSymbol, std::unique_ptr<Entry>>; // pointer order

        FixedSymbol name() const { return m_name; }
        const Entries& entries() const { return m_entries; }

    private:
        friend class ConfigurationManager;

        FixedSymbol m_name;
        Entries m_entries;
    };

    using Groups = std::map<FixedSymbol, std::unique_ptr<Group>>; // pointer order

    ConfigurationManager() = default;
    ConfigurationManager(const ConfigurationManager&) = delete;
    ConfigurationManager& operator=(const ConfigurationManager&) = delete;

    // Seeds the C library's random generator with the whole seconds of the
    // clock, creates the root group and reads "Options.xml".
    void init();
    // clear(false).
    void shutdown();

    // The group, created empty when missing; no name is the root group.
    Group* createGroup(const char* name);
    // The group or null; no name is the root group.
    Group* getGroup(const char* name);
    Group* rootGroup();
    const Groups& groups() const { return m_groups; }

    // The entry, created when missing; null when refused because both the
    // given scope and the entry's are set and the given one is not "user"
    // (the first file keeps the key; the user's choice takes it).
    Entry* createEntry(const char* key, const char* group, FixedSymbol scope, bool show, bool persistent);
    // The entry or null; no group name is the root group.
    Entry* getEntry(const char* key, const char* group = nullptr);
    bool hasEntry(const char* key, const char* group = nullptr) { return getEntry(key, group) != nullptr; }
    bool isXmlEntry(const char* key, const char* group = nullptr);
    // Deletes the entry and its binding; nothing when missing.
    void removeValue(const char* key, const char* group = nullptr);

    // Binds the entry to the property of the full name `property`
    // ("RenderContext.windowSize") acting on `object` (null for class-wide
    // properties). An entry read before takes its text into the property; a
    // new one resets the property to its default. A name the property
    // registry does not know is logged and nothing changes. Returns the
    // bound entry, or null.
    Entry* addConfigurationProperty(const char* key, const char* property, void* object, const char* group,
                                    bool show, bool persistent);
    // An object that goes away first hands its bound entries back: each keeps
    // the property's current text as its own value and loses the binding, so
    // nothing reads or writes the object afterwards.
    void releaseBindings(const void* object);

    // Reads the sibling elements from `first` into `group` (null: root): an
    // element with child elements is a group (groups are flat), any other is
    // a key with the attributes `value` and `show`.
    void parseScene(TiXmlElement* first, FixedSymbol scope, Group* group);

    // Reads a configuration scene file: the children of its first element,
    // in the root group, with the file's scope. A missing file is skipped
    // (false). A file that is not well-formed XML applies nothing: shipped
    // data stops the program with the parse error; any other file (a user or
    // downloaded package) is logged with its name and skipped.
    bool loadSceneFile(const char* path, FixedSymbol scope, bool shippedData = true);

    // Reads "Options.xml" in the per-user folder with the scope "user". A
    // missing file is created holding an empty "root"; a malformed one is
    // reported, applies nothing and stays until the next save replaces it.
    void loadUserConfig();
    // Writes every entry of the scope "user" to "Options.xml", replacing it,
    // once loadUserConfig has run since the last clear. False when nothing
    // was written.
    bool saveUserConfig();
    bool userConfigLoaded() const { return m_userConfigLoaded; }
    // "Options.xml" in the per-user folder; empty when there is no such folder.
    static std::string userConfigPath();

    // Appends the entries of one scope below `root`, groups and keys sorted
    // by name; the root group's keys go directly below `root`.
    void saveToXml(TiXmlElement* root, FixedSymbol scope);

    // Drops entries and groups; with `keepPersistent` (level unload) the
    // persistent entries stay, unclaimed by any scope, with their values and
    // bindings. The user configuration then counts as not loaded.
    void clear(bool keepPersistent);

    // ---- Typed access
    // A bound entry reads its property, an unbound one converts its text; a
    // null entry gives the type's zero (empty text, EmptySymbol).
    template <typename T>
    T getValue(const Entry* entry) const;

    // A bound entry sets its property, an unbound one stores the value's
    // text; an entry without a scope then belongs to "user".
    template <typename T>
    void setValue(Entry* entry, const T& value);

    // createEntry, then the entry form; the entry, or null when refused.
    template <typename T>
    Entry* setValue(const char* key, const T& value, const char* group = nullptr, FixedSymbol scope = FixedSymbol(),
                    bool show = true, bool persistent = false)
    {
        Entry* entry = createEntry(key, group, scope, show, persistent);
        if (entry)
            setValue(entry, value);
        return entry;
    }

private:
    template <typename T>
    static constexpr bool isText = std::is_same_v<std::remove_cvref_t<T>, std::string> ||
                                   std::is_convertible_v<const T&, const char*>;

    template <typename T>
    static const char* textOf(const T& value)
    {
        if constexpr (std::is_same_v<std::remove_cvref_t<T>, std::string>)
            return value.c_str();
        else {
            const char* text = value;
            return text ? text : "";
        }
    }

    // The text of the entry: the property's text when bound.
    static std::string currentText(const Entry* entry);
    static void claimForUser(Entry* entry);
    Entry* findEntry(Group* group, const char* key);
    void readOptions(const std::string& path);

    Groups m_groups;
    Group* m_root = nullptr;
    bool m_userConfigLoaded = false;
};

template <typename T>
T ConfigurationManager::getValue(const Entry* entry) const
{
    if constexpr (std::is_same_v<T, std::string>) {
        return currentText(entry);
    } else if constexpr (std::is_same_v<T, Symbol>) {
        return Symbolize(currentText(entry).c_str());
    } else if constexpr (std::is_same_v<T, FixedSymbol>) {
        return FixedSymbol(Symbolize(currentText(entry).c_str()));
    } else {
        // The property's own value only when it is stored as a T; any other
        // type goes through the text, so a mismatched type never overwrites memory.
        if (entry && entry->m_binding && typeFits<T>(entry->m_binding->property->typeId())) {
            T value{};
            entry->m_binding->property->getValue(entry->m_binding->object, &value);
            return value;
        }
        return StringUtils::to<T>(currentText(entry).c_str(), ' ');
    }
}

template <typename T>
void ConfigurationManager::setValue(Entry* entry, const T& value)
{
    if (!entry)
        return;
    if (const Binding* b = entry->m_binding.get()) {
        if constexpr (isText<T>)
            b->property->setString(b->object, textOf(value));
        else if (typeFits<T>(b->property->typeId()))
            b->property->setValue(b->object, &value);
        else
            b->property->setString(b->object, StringUtils::from(value).c_str());
    } else {
        if constexpr (isText<T>)
            entry->m_value = textOf(value);
        else
            entry->m_value = StringUtils::from(value);
    }
    claimForUser(entry);
}

} // namespace KRN
