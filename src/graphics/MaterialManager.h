#pragma once

#include "base/Singleton.h"
#include "graphics/Material.h"
#include "graphics/ResourceManager.h"
#include "memory/ObjectPool.h"

class TiXmlElement;

namespace KRN {

// The materials by name, read from the "material" elements of the resource
// files; a name that is not loaded yields "defaultMaterial". Every material
// holds an id from a pool of 10000; the renderer turns a mask's material id
// back into the material through material(id). Ids are handed out most
// recently freed first, so they stay below the mask's 2048 as long as no
// more than 2048 materials exist at once.
class MaterialManager : public ResourceManager<Material> {
public:
    static constexpr uint32_t PoolSize = 10000;

    MaterialManager();
    ~MaterialManager() override;

    // A new material made from the definition, registered under the name.
    Material* load(FixedSymbol name, const Material::Def* def) override;
    // Frees the material's id, then destroys it.
    iterator unload(FixedSymbol name) override;
    // A material requested again is rebuilt: new id, new generation.
    void reconfigure(FixedSymbol name, const Material::Def* def) override;

    // A copy of the loaded material `source` under a new name, with an id of
    // its own. Not requested by any scene, so the next material pass unloads
    // it. Null when the source is not loaded.
    Material* clone(FixedSymbol source, FixedSymbol name);

    // Gives the material an id and a new generation; returns the id. A full
    // pool is fatal.
    uint32_t registerMaterial(Material* material);
    // Whether the handle still names a live material. An index past the pool
    // is fatal.
    bool isValid(PoolHandle handle) const;
    // The material holding an id, or null.
    Material* material(uint32_t id) const { return id < m_pool.size() ? m_pool[id] : nullptr; }
    uint32_t materialCount() const { return m_pool.count(); }

    // A new definition from a "material" element.
    Material::Def* createDefFromXml(const TiXmlElement* element) const;
    // One "material" element per loaded material of the scope, by name.
    void saveToXml(TiXmlElement* parent, FixedSymbol scope) const;
    // The "material" element of one material: "name", the properties that
    // differ from the defaults, then the parameter values by name.
    TiXmlElement* getXML(FixedSymbol name, const Material::Def* def) const;

private:
    void releaseId(Material* material);

    // The id pool; element i is the material holding id i (the table).
    ObjectPool<Material*> m_pool;
    GenerationCounter m_generations;
};

} // namespace KRN
