#pragma once

#include "base/Singleton.h"
#include "graphics/ResourceManager.h"
#include "resources/ForceGridResource.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class TiXmlElement;

namespace KRN {

// The force-grid resources by name ("staticgrid0" is a level's default grid)
// and their binary force files.
//
// A force file (".bfg") has no header: cells.x * cells.y pairs of
// little-endian 32-bit floats, x then y, row-major from the lowest row's
// leftmost cell, 8 * cells.x * cells.y bytes. It lives in "forcegrids/" of
// the active package's data folder (when reading and it is not there, of
// the project's resource folder) and is named after the level: the level
// short name, the level state's suffix and ".bfg". The level short name is
// the text after the first '.' of the level state's name ("Level.forest1"
// gives "forest1"), or the whole name when it has no '.' or starts with one.
// Every force grid of one level refers to that one file.
//
// Files and names come from data, so:
// - a short name or suffix that could leave the folder (empty short name,
//   "/", "\\", "..") is refused with a log line and no file is touched;
// - a grid of more than MaxCells cells is refused (it holds no forces);
// - a pair that is not two finite numbers reads as (0, 0);
// - a file is replaced in one step; a failed write is logged and notified
//   and the earlier file stays whole;
// - when two resources of a level write the file in one save, the second
//   replaces the first, and the editor is told.
class ForceGridResourceManager : public ResourceManager<ForceGridResource> {
public:
    // 2048 x 2048 cells: 32 MB of force pairs, far beyond any camera frame
    // a level uses, and well inside what a 32-bit cell count and a file
    // length can express.
    static constexpr uint64_t MaxCells = uint64_t(1) << 22;

    ForceGridResourceManager();

    // A new definition from a "forcegrid" element (its "name" is the
    // caller's): the cells ("cells", else 166 x 166), the suffix, and the
    // forces read from the level's force file (zero where the file has none).
    // levelStateName is the current level state's name (kind, '.', level).
    Def* createDefFromXml(const TiXmlElement* element, FixedSymbol suffix, const char* levelStateName) const;

    ForceGridResource* load(FixedSymbol name, const Def* def) override;
    void reconfigure(FixedSymbol name, const Def* def) override;

    // The loaded resource of that name. A missing one is a fault of the
    // level's data: shipped data stops the program; a user package's level
    // gets the message in the log and the notifications, and null.
    ForceGridResource* get(FixedSymbol name) const override;

    // Starts one scene save: forgets which resources wrote which file.
    void startSaving();
    // One "forcegrid" element per loaded resource of the scope, in byte-wise
    // order of the names, and the force file of each that holds forces.
    // False when a force file could not be written.
    bool saveToXml(TiXmlElement* parent, FixedSymbol scope, const char* levelStateName);

    // ---- Files

    // See the class comment; "" for a null name.
    static std::string levelShortName(const char* levelStateName);
    // "<short name><suffix>.bfg", or "" (logged) when the short name or the
    // suffix is refused.
    static std::string fileName(const char* levelStateName, const char* suffix);
    // Where a level's force file is read: the package's folder, else the
    // project's; "" when the name is refused.
    static std::string readPath(const char* levelStateName, const char* suffix);
    // Where it is written: always the package's folder; "" when refused.
    static std::string writePath(const char* levelStateName, const char* suffix);

    // Fills `forces` (already count pairs long) from the start of the file:
    // as many whole pairs as it holds, at most count. False when it cannot
    // be read.
    static bool readForces(const char* path, std::vector<V2f>& forces);
    // Replaces the file with the pairs in one step (the folder is made when
    // missing). False when it could not be written; the earlier file stays.
    static bool writeForces(const char* path, const std::vector<V2f>& forces);

    // The cell count of a grid, or 0 with `refused` set when it is more than
    // MaxCells (computed without overflow).
    static uint64_t cellCount(V2u cells, bool* refused = nullptr);

private:
    // File path -> the resource that wrote it in the current save.
    std::map<std::string, FixedSymbol> m_written;
};

} // namespace KRN
