#pragma once

#include "base/Fatal.h"
#include "base/Symbol.h"
#include "graphics/Resource.h"
#include "platform/os/Logger.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace KRN {

// Holds the loaded resources of one kind by name and brings them in line with
// what a scene asks for. While a level loads, the scene loader hands every
// resource element it reads to requestResource; processRequests then makes
// one pass: unload what nobody asked for (persistent resources excepted),
// load what is new, keep and reconfigure what stays. Asking for a name that
// is not loaded yields the default resource.
//
// Both maps are keyed by the interned name's identity, so passes walk them
// in address order; writers that need a stable order sort by text.
//
// A concrete manager implements load (create T, give it the name and its own
// copy of the Def, register it with registerResource) and sets its default
// name; T derives from Resource and T::Def from ResourceDef.
template <typename T>
class ResourceManager {
public:
    using Def = typename T::Def;
    using Requests = std::map<FixedSymbol, std::unique_ptr<Def>>;
    using Resources = std::map<FixedSymbol, T*>;
    using iterator = typename Resources::iterator;

    ResourceManager() = default;
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    virtual ~ResourceManager()
    {
        for (auto& entry : m_resources)
            delete entry.second;
    }

    // The pass: unloading first, so a resource the old scene held and the new
    // one does not is gone before the new scene's resources load.
    virtual void processRequests()
    {
        for (auto it = m_resources.begin(); it != m_resources.end();) {
            if (it->second->persistent() || m_requests.count(it->first)) {
                ++it;
                continue;
            }
            FixedSymbol name = it->first;
            KRN_LOGN("Unloading %s", name.c_str());
            it = unload(name);
            KRN_LOG(" - done");
        }

        for (auto& request : m_requests) {
            FixedSymbol name = request.first;
            const Def* def = request.second.get();
            if (T* loaded = getIfLoaded(name)) {
                // Stays loaded: it now belongs to the scope that asked this time.
                loaded->def()->scope = def->scope;
                reconfigure(name, def);
            } else {
                KRN_LOGN("Loading %s", name.c_str());
                load(name, def);
                KRN_LOG(" - done");
            }
        }

        m_requests.clear();
        m_unusedDefs.clear();
    }

    // The resource of that name, else the default resource, else null.
    virtual T* get(FixedSymbol name) const
    {
        if (T* resource = getIfLoaded(name))
            return resource;
        return getIfLoaded(m_defaultResourceName);
    }

    // For callers that know the resource is loaded: a name that is not is a
    // fault in the caller, and stops the program with its name in the log.
    virtual T* getAsserted(FixedSymbol name) const
    {
        T* resource = getIfLoaded(name);
        if (!resource)
            KRN_FATAL("Resource %s is not loaded", name.c_str());
        return resource;
    }

    virtual T* getIfLoaded(FixedSymbol name) const
    {
        auto it = m_resources.find(name);
        return it == m_resources.end() ? nullptr : it->second;
    }

    virtual void shutdown() { unloadAll(); }

    // Destroys every loaded resource, persistent ones included; requests stay.
    virtual void unloadAll()
    {
        while (!m_resources.empty()) {
            FixedSymbol name = m_resources.begin()->first;
            unload(name);
            // An override that kept the entry must not make this loop endless.
            auto it = m_resources.find(name);
            if (it != m_resources.end()) {
                T* resource = it->second;
                m_resources.erase(it);
                delete resource;
            }
        }
    }

    // The first request of a name in a pass stands. A later definition of the
    // same name is kept (the caller may still write its scope) and destroyed
    // at the end of the pass.
    virtual void requestResource(FixedSymbol name, Def* def)
    {
        if (!def)
            return;
        std::unique_ptr<Def> owned(def);
        if (m_requests.count(name)) {
            m_unusedDefs.push_back(std::move(owned));
            return;
        }
        m_requests.emplace(name, std::move(owned));
    }

    // Creates, names and registers the resource; null when it cannot be loaded
    // (nothing is registered then).
    virtual T* load(FixedSymbol name, const Def* def) = 0;

    // Applies a new request's definition to a resource that stays loaded.
    virtual void reconfigure(FixedSymbol name, const Def* def)
    {
        (void)name;
        (void)def;
    }

    // Destroys the resource of that name and hands back the position after it
    // (the end when the name is not loaded).
    virtual iterator unload(FixedSymbol name)
    {
        auto it = m_resources.find(name);
        if (it == m_resources.end())
            return m_resources.end();
        T* resource = it->second;
        iterator next = unregisterResource(name);
        delete resource;
        return next;
    }

    // Removes the entry without destroying the resource; hands back the
    // position after it (the end when the name is not loaded).
    iterator unregisterResource(FixedSymbol name)
    {
        auto it = m_resources.find(name);
        if (it == m_resources.end())
            return m_resources.end();
        return m_resources.erase(it);
    }

    // The loaded resources whose stored definition belongs to `scope`, in
    // byte-wise order of their names: what saveToXml writes for that scope.
    std::vector<T*> resourcesOfScope(FixedSymbol scope) const
    {
        std::vector<T*> found;
        for (const auto& entry : m_resources)
            if (entry.second->def()->scope == scope)
                found.push_back(entry.second);
        std::sort(found.begin(), found.end(),
                  [](const T* a, const T* b) { return std::strcmp(a->name().c_str(), b->name().c_str()) < 0; });
        return found;
    }

    FixedSymbol defaultResourceName() const { return m_defaultResourceName; }
    const Resources& resources() const { return m_resources; }
    const Requests& requests() const { return m_requests; }
    bool isRequested(FixedSymbol name) const { return m_requests.count(name) != 0; }

protected:
    void setDefaultResourceName(FixedSymbol name) { m_defaultResourceName = name; }

    // Takes ownership, names the resource and registers it. A resource that
    // was loaded under the same name is unloaded first, so no two live
    // resources share a name and none is lost untracked.
    T* registerResource(FixedSymbol name, T* resource)
    {
        if (!resource)
            return nullptr;
        if (getIfLoaded(name) && getIfLoaded(name) != resource)
            unload(name);
        resource->setName(name);
        m_resources[name] = resource;
        return resource;
    }

    Resources& mutableResources() { return m_resources; }

private:
    Requests m_requests;
    Resources m_resources;
    FixedSymbol m_defaultResourceName;
    std::vector<std::unique_ptr<Def>> m_unusedDefs;
};

} // namespace KRN
