/*
 * Turns "forcegrid" elements into definitions with one force pair per cell, keeps the resources
 * made from them, and saves both again. Loading goes from the cell count through the path helpers
 * to readForces, and a step that fails leaves zero forces instead of failing the load. Saving
 * compares every registered property with the default definition, then puts plain values into XML
 * and the forces into the binary file. Reading and writing build the file name in the same helper,
 * so they refuse the same names. startSaving must come before the saveToXml calls of one save,
 * because the record of written files carries over between them.
 */
#include "resources/ForceGridResourceManager.h"

#include "base/Fatal.h"
#include "core/ActivePackage.h"
#include "core/Notices.h"
#include "core/PropertyManager.h"
#include "platform/os/File.h"
#include "platform/os/Logger.h"
#include "platform/os/System.h"
#include "utils/PathUtils.h"
#include "utils/StringUtils.h"

#include <tinyxml.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace KRN {

namespace {

constexpr const char* kMissingMessage =
    "There is no default forcegrid - probably 'staticgrid0' is missing from the resource file";

void tell(WarnLevel::Levels level, const std::string& text)
{
    // The text is an argument, not the format, since names and paths from data may contain a
    // percent sign.
    KRN_LOG("%s", text.c_str());
    Notices::notify(level, text.c_str());
}

// A suffix may be empty; otherwise it must keep the name inside its folder.
bool isSafeSuffix(const char* suffix)
{
    return !*suffix || (!std::strchr(suffix, '/') && !std::strchr(suffix, '\\') && !std::strstr(suffix, ".."));
}

float littleEndianFloat(const unsigned char* bytes)
{
    // Built by shifts, so the result does not depend on the byte order of the machine: the bytes
    // 00 00 80 3F give 0x3F800000, which is 1.0.
    const uint32_t bits = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                          uint32_t(bytes[3]) << 24;
    float value;
    // Copies the bit pattern; a cast would convert the integer's numeric value instead.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void putLittleEndianFloat(float value, unsigned char* bytes)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
}

} // namespace

ForceGridResourceManager::ForceGridResourceManager()
{
    setDefaultResourceName(FixedSymbolize("defaultForceGridResource"));
}

// ---- Names and paths

std::string ForceGridResourceManager::levelShortName(const char* levelStateName)
{
    if (!levelStateName)
        return {};
    // Only the first point separates, so "Level.a.b" gives "a.b". "Level." gives an empty name,
    // which fileName refuses.
    const char* point = std::strchr(levelStateName, '.');
    if (point && point != levelStateName)
        return point + 1;
    return levelStateName;
}

std::string ForceGridResourceManager::fileName(const char* levelStateName, const char* suffix)
{
    const std::string shortName = levelShortName(levelStateName);
    const char* s = suffix ? suffix : "";
    if (!PathUtils::isPlainName(shortName.c_str()) || !isSafeSuffix(s)) {
        KRN_LOG("Force grid file name '%s' + '%s' is not a plain file name; no force file is used", shortName.c_str(),
                s);
        return {};
    }
    return shortName + s + ".bfg";
}

std::string ForceGridResourceManager::readPath(const char* levelStateName, const char* suffix)
{
    const std::string name = fileName(levelStateName, suffix);
    if (name.empty())
        return {};
    // The folders are joined without a separator, so they must already end with one. If neither
    // place has the file, the project path is still returned and the absence shows only when
    // readForces opens it.
    const std::string package = std::string(ActivePackage::dataFolder().c_str()) + "forcegrids/" + name;
    if (File::exists(package.c_str()))
        return package;
    return std::string(System::projectResourcePath().c_str()) + "forcegrids/" + name;
}

std::string ForceGridResourceManager::writePath(const char* levelStateName, const char* suffix)
{
    const std::string name = fileName(levelStateName, suffix);
    if (name.empty())
        return {};
    return std::string(ActivePackage::dataFolder().c_str()) + "forcegrids/" + name;
}

uint64_t ForceGridResourceManager::cellCount(V2u cells, bool* refused)
{
    // Both factors are below 2^32, so the product fits 64 bits.
    const uint64_t count = uint64_t(cells.x) * uint64_t(cells.y);
    const bool tooMany = count > MaxCells;
    if (refused)
        *refused = tooMany;
    // Exactly MaxCells passes: 2048 x 2048 is 4194304, while 2049 x 2048 is 4196352 and gives 0.
    // An empty grid such as 0 x 5 also gives 0, but with refused false, so the flag tells the two
    // apart.
    return tooMany ? 0 : count;
}

// ---- Files

bool ForceGridResourceManager::readForces(const char* path, std::vector<V2f>& forces)
{
    if (!path || !*path)
        return false;
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    // In blocks: a long file costs no more memory than a short one.
    unsigned char block[8 * 4096];
    size_t pair = 0;
    bool ok = true;
    while (pair < forces.size()) {
        // A block holds 4096 pairs. The default 166 x 166 grid has 27556, read as six full blocks
        // and a last one of 2980 pairs. Bytes beyond the requested pairs are ignored.
        const size_t want = std::min(forces.size() - pair, sizeof block / 8) * 8;
        const size_t got = std::fread(block, 1, want, file);
        // Takes whole pairs only: 20 bytes give two pairs and the last four bytes are dropped.
        for (size_t i = 0; i + 8 <= got; i += 8, ++pair) {
            const V2f f(littleEndianFloat(block + i), littleEndianFloat(block + i + 4));
            forces[pair] = std::isfinite(f.x) && std::isfinite(f.y) ? f : V2f(0.0f, 0.0f);
        }
        if (got < want) {
            // A short read at the end of the file is a success, and the remaining pairs keep the
            // caller's values. A stream error is a failure, although earlier blocks have already
            // been stored in forces.
            ok = !std::ferror(file);
            break;
        }
    }
    std::fclose(file);
    return ok;
}

bool ForceGridResourceManager::writeForces(const char* path, const std::vector<V2f>& forces)
{
    if (!path || !*path)
        return false;
    std::vector<unsigned char> bytes(forces.size() * 8);
    for (size_t i = 0; i < forces.size(); ++i) {
        putLittleEndianFloat(forces[i].x, &bytes[8 * i]);
        putLittleEndianFloat(forces[i].y, &bytes[8 * i + 4]);
    }
    const std::string p = path;
    // A name without a folder needs none made, and for a file directly under "/" the folder part
    // would be an empty string. Whether the write worked is decided by saveAtomic alone.
    if (const size_t slash = p.rfind('/'); slash != std::string::npos && slash > 0)
        File::createDir(p.substr(0, slash).c_str());
    return File::saveAtomic(path, bytes.data(), bytes.size());
}

// ---- Definitions and resources

ForceGridResourceManager::Def* ForceGridResourceManager::createDefFromXml(const TiXmlElement* element,
                                                                          FixedSymbol suffix,
                                                                          const char* levelStateName) const
{
    // The caller owns the returned definition. It is made even for a null element, and then keeps
    // the default cells.
    Def* def = new Def();
    const char* name = element ? element->Attribute("name") : nullptr;
    for (const TiXmlAttribute* a = element ? element->FirstAttribute() : nullptr; a; a = a->Next())
        if (std::strcmp(a->Name(), "cells") == 0)
            StringUtils::read(a->Value(), ' ', def->cells);

    bool refused = false;
    const uint64_t count = cellCount(def->cells, &refused);
    if (refused) {
        tell(WarnLevel::Error, "Force grid '" + std::string(name ? name : "") + "': " + std::to_string(def->cells.x) +
                                   " x " + std::to_string(def->cells.y) + " cells are more than the " +
                                   std::to_string(MaxCells) + " a grid may have; it holds no forces");
        // Zeroed together with the forces, so that the force count still equals cells.x * cells.y.
        def->cells = V2u(0, 0);
    }
    def->forces.assign(count, V2f(0.0f, 0.0f));
    def->suffix = suffix;
    if (refused)
        return def;

    const std::string path = readPath(levelStateName, suffix.c_str());
    if (path.empty())
        return def;
    KRN_LOG("loading binary force grid %s", path.c_str());
    // A missing or unreadable file leaves the forces at zero.
    std::vector<V2f> forces(def->forces.size(), V2f(0.0f, 0.0f));
    // Read into a separate array, because a failing read may already have filled part of it; def
    // then keeps its zeros.
    if (readForces(path.c_str(), forces))
        def->forces = std::move(forces);
    return def;
}

ForceGridResource* ForceGridResourceManager::load(FixedSymbol name, const Def* def)
{
    auto* resource = new ForceGridResource();
    // fromDef ignores null, so the default definition stands in for it. The resource copies what
    // it is given and does not hold on to def.
    resource->fromDef(def ? def : &ForceGridResource::_defaultDef);
    return registerResource(name, resource);
}

void ForceGridResourceManager::reconfigure(FixedSymbol name, const Def* def)
{
    // An unknown name or a null definition changes nothing.
    if (ForceGridResource* resource = getIfLoaded(name); resource && def)
        resource->fromDef(def);
}

ForceGridResource* ForceGridResourceManager::get(FixedSymbol name) const
{
    if (ForceGridResource* resource = getIfLoaded(name))
        return resource;
    if (ActivePackage::core())
        KRN_FATAL("%s", kMissingMessage);
    KRN_REFUSE("%s", kMissingMessage);
    const std::string text = "No force grid '" + std::string(name.c_str()) + "' is loaded; its static forces are zero";
    tell(WarnLevel::Error, text);
    return nullptr;
}

// ---- Saving

void ForceGridResourceManager::startSaving() { m_written.clear(); }

bool ForceGridResourceManager::saveToXml(TiXmlElement* parent, FixedSymbol scope, const char* levelStateName)
{
    if (!parent)
        return true;
    std::vector<PropertyBase*> properties;
    Singleton<PropertyManager>::instance()->getClassProperties(properties, "ForceGridResource::Def");
    bool written = true;
    for (ForceGridResource* resource : resourcesOfScope(scope)) {
        ForceGridResource::Def* def = resource->def();
        TiXmlElement element("forcegrid");
        element.SetAttribute("name", resource->name().c_str());
        for (PropertyBase* property : properties) {
            // The cast is needed because compare takes mutable pointers; the shared default must
            // not be changed through it. A grid of 166 x 166 cells thus gets no "cells" attribute.
            if (property->compare(def, const_cast<ForceGridResource::Def*>(&ForceGridResource::_defaultDef)))
                continue;
            if (std::strcmp(property->name().c_str(), "forces") != 0) {
                const StringUtils::ExactFloats exact;
                element.SetAttribute(property->name().c_str(), property->toString(def).c_str());
                continue;
            }
            const std::string path = writePath(levelStateName, def->suffix.c_str());
            if (path.empty()) {
                tell(WarnLevel::Error, "The forces of force grid '" + std::string(resource->name().c_str()) +
                                           "' are not saved: the level's force file name is not a plain file name");
                // A failure is remembered but does not end the loop: the element is still added
                // and later resources are still saved.
                written = false;
                continue;
            }
            if (!writeForces(path.c_str(), def->forces)) {
                tell(WarnLevel::Error, "Cannot write force grid file '" + path + "'; the earlier file is kept");
                written = false;
                continue;
            }
            // One file per level: a second grid replaces what the first wrote.
            auto [it, first] = m_written.emplace(path, resource->name());
            // The map names the latest writer, so a third grid is reported against the second. The
            // same resource writing again gives no warning.
            if (!first && it->second != resource->name()) {
                tell(WarnLevel::Warning, "Force grids '" + std::string(it->second.c_str()) + "' and '" +
                                             resource->name().c_str() + "' both write '" + path + "'; it holds '" +
                                             resource->name().c_str() + "'");
                it->second = resource->name();
            }
        }
        // TinyXML inserts a copy, so the local element may go out of scope.
        parent->InsertEndChild(element);
    }
    return written;
}

} // namespace KRN
