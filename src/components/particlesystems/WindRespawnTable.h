#pragma once

#include "math/Types.h"

#include <vector>

namespace KRN {

class ForceGrid;

// Where wind streams are born again: cells of the wind grid whose static
// wind reaches a threshold become sources, stepped upwind by a preview
// distance; the streams are shared among them, the fastest getting more.
struct WindRespawnTable {
    struct Grid {
        u32 width = 0, height = 0;
        float cellSize = 1.0f;
        V2f extent{0.0f, 0.0f};
        // Static force per cell, row 0 first.
        std::vector<V2f> forces;
    };
    struct Settings {
        float threshold = 0.0f;        // the speed a cell needs ("redistributionWindRange".x)
        float previewDistance = 5.0f;  // world units upwind
        V2f influence{0.5f, 1.5f};     // share of the slowest (x) and fastest (y) source
    };
    struct Source {
        float speed = 0.0f;
        V2f position{0.0f, 0.0f}; // grid-local, centred on the grid
    };

    static Grid gridOf(const ForceGrid& grid);
    // The sources in ascending speed; equal speeds in the order found (row
    // by row, column by column).
    static std::vector<Source> sources(const Grid& grid, const Settings& settings);
    // One position per stream, drawn with the C generator (x before y, a
    // jitter of the cell size less 0.1 around each source). Without any
    // source every position is (0, 0). When a walk over the sources places
    // nothing (each share rounds to 0), the rest get one copy per source in
    // turn, so the fill always ends.
    static std::vector<V2f> positions(const Grid& grid, const Settings& settings, u32 streams);
};

} // namespace KRN
