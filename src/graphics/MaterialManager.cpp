/*
 * Keeps materials under two keys: by name in the resource table, and by a small pool id whose
 * handle also carries a generation. Loading and cloning take an id and then register the name;
 * unloading gives the id back before the name goes, so the two stay in step. XML attributes become
 * a definition and the definition a material, and the copy the material keeps is what is written
 * back, without properties equal to their defaults.
 */
#include "graphics/MaterialManager.h"

#include "base/Fatal.h"
#include "core/Enum.h"
#include "core/NameDatabase.h"
#include "core/PropertyManager.h"
#include "graphics/ShaderManager.h"
#include "utils/StringUtils.h"

#include <tinyxml.h>

#include <cstring>
#include <vector>

namespace KRN {

namespace {

// The value of a label of a registered enum. The text is looked up among the
// existing names, never interned: data must not grow the name table. A label
// the enum lacks gives 0.
uint32_t enumValue(int32_t enumId, const char* label)
{
    const Enum* e = Enum::get(enumId);
    return e ? uint32_t(e->getValue(FindFixedSymbol(label))) : 0u;
}

} // namespace

MaterialManager::MaterialManager()
{
    Singleton<ShaderManager>::instance();
    m_pool.setName("material");
    m_pool.setSize(PoolSize);
    setDefaultResourceName(FixedSymbolize("defaultMaterial"));
    // The kernel's finder indexes materials without knowing graphics.
    NameDatabase::setMaterialNameSource([this](std::vector<Symbol>& out) {
        for (const auto& entry : resources())
            out.push_back(Symbolize(entry.first.c_str()));
    });
}

// The name source holds a pointer to this manager, so it must be withdrawn before the manager is
// gone.
MaterialManager::~MaterialManager() { NameDatabase::setMaterialNameSource(nullptr); }

// The generation tells successive owners of one slot apart. If id 3 is freed and taken again, both
// handles have index 3 but different generations, and isValid rejects the older one.
uint32_t MaterialManager::registerMaterial(Material* material)
{
    const uint32_t generation = m_generations.next();
    const uint32_t id = m_pool.fetchId();
    material->handle = PoolHandle::make(generation, 0, uint16_t(id));
    m_pool[id] = material;
    return id;
}

void MaterialManager::releaseId(Material* material)
{
    const uint32_t id = material->handle.index();
    // The slot must still hold this very material; otherwise the id now belongs to another one and
    // must not be freed.
    if (m_pool.isUsed(id) && m_pool[id] == material) {
        m_pool[id] = nullptr;
        m_pool.freeId(id);
    }
}

bool MaterialManager::isValid(PoolHandle handle) const
{
    // An index beyond the pool is a fatal error, while an empty slot or a different generation
    // merely gives false.
    if (handle.index() >= m_pool.size())
        KRN_FATAL("PoolHandle out of range, probably due to an uninitialised handle");
    const Material* material = m_pool[handle.index()];
    return material && material->handle.generation() == handle.generation();
}

Material* MaterialManager::load(FixedSymbol name, const Material::Def* def)
{
    if (!def)
        return nullptr;
    auto* material = new Material;
    registerMaterial(material);
    material->fromDef(def);
    return registerResource(name, material);
}

MaterialManager::iterator MaterialManager::unload(FixedSymbol name)
{
    // The id has to be released first, while the material can still be found by name.
    if (Material* material = getIfLoaded(name))
        releaseId(material);
    return ResourceManager<Material>::unload(name);
}

// The replacement is a new object with a new handle, so handles to the old one stop being valid. A
// null definition leaves the name unloaded.
void MaterialManager::reconfigure(FixedSymbol name, const Material::Def* def)
{
    unload(name);
    load(name, def);
}

Material* MaterialManager::clone(FixedSymbol source, FixedSymbol name)
{
    const Material* original = getIfLoaded(source);
    if (!original) {
        KRN_LOG("Cannot clone material %s: it is not loaded", source.c_str());
        return nullptr;
    }
    auto* copy = new Material(*original);
    registerMaterial(copy);
    return registerResource(name, copy);
}

Material::Def* MaterialManager::createDefFromXml(const TiXmlElement* element) const
{
    auto* def = new Material::Def;
    if (!element)
        return def;
    // Attributes not recognised below become shader parameters kept as text: shader="glow"
    // strength="0.5" gives the shader glow and one parameter, strength, with the text 0.5. The
    // element's own name is skipped so that it does not end up among them.
    for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        const char* name = a->Name();
        const char* value = a->Value();
        if (!std::strcmp(name, "name"))
            continue;
        if (!std::strcmp(name, "shader"))
            def->shader = FixedSymbolize(value);
        else if (!std::strcmp(name, "textureScale"))
            StringUtils::to(&def->textureScale, value);
        else if (!std::strcmp(name, "enableBlending"))
            StringUtils::to(&def->enableBlending, value);
        else if (!std::strcmp(name, "srcBlendFactor"))
            def->srcBlendFactor = enumValue(Material::BlendFactorEnum, value);
        else if (!std::strcmp(name, "dstBlendFactor"))
            def->dstBlendFactor = enumValue(Material::BlendFactorEnum, value);
        else if (!std::strcmp(name, "wrapMode"))
            def->wrapMode = enumValue(Material::WrapModeEnum, value);
        else if (!std::strcmp(name, "pointSize"))
            StringUtils::to(&def->pointSize, value);
        else if (!std::strcmp(name, "lineWidth"))
            StringUtils::to(&def->lineWidth, value);
        else if (!std::strcmp(name, "rtt"))
            StringUtils::to(&def->rtt, value);
        else
            def->parameters[FixedSymbolize(name)] = value;
    }
    return def;
}

TiXmlElement* MaterialManager::getXML(FixedSymbol name, const Material::Def* def) const
{
    auto* element = new TiXmlElement("material");
    element->SetAttribute("name", name.c_str());
    if (!def)
        return element;
    auto* saved = const_cast<Material::Def*>(def);
    auto* defaults = const_cast<Material::Def*>(&Material::_defaultDef);
    std::vector<PropertyBase*> properties;
    Singleton<PropertyManager>::instance()->getClassProperties(properties, "Material::Def");
    for (PropertyBase* property : properties) {
        // Reading starts from the same defaults, so an omitted value comes back unchanged: a
        // lineWidth of 1 writes no attribute and reads as 1 again.
        if (property->compare(saved, defaults))
            continue;
        std::string text;
        const StringUtils::ExactFloats exact;
        property->getString(saved, text);
        element->SetAttribute(property->name().c_str(), text.c_str());
    }
    // Reorders the parameters with the string comparator instead of the order of their symbol
    // keys. The map borrows its pointers from the definition, which must stay unchanged until the
    // attributes are set.
    std::map<const char*, const char*, StringUtils::Comparitor> parameters;
    for (const auto& [parameter, text] : def->parameters)
        parameters[parameter.c_str()] = text.c_str();
    for (const auto& [parameter, text] : parameters)
        element->SetAttribute(parameter, text);
    return element;
}

void MaterialManager::saveToXml(TiXmlElement* parent, FixedSymbol scope) const
{
    if (!parent)
        return;
    for (const Material* material : resourcesOfScope(scope))
        parent->LinkEndChild(getXML(material->name(), material->def()));
}

} // namespace KRN
