/*
 * Turns the static forces of a wind grid into start positions for wind streams. gridOf copies the
 * grid into a plain struct, sources picks and shifts its cells and sorts them by speed, and
 * positions deals the streams out over that list. Nothing is kept between calls, so each call of
 * positions works out the sources anew.
 */
#include "components/particlesystems/WindRespawnTable.h"

#include "components/spatial/ForceGrid.h"
#include "math/Math.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace KRN {

WindRespawnTable::Grid WindRespawnTable::gridOf(const ForceGrid& grid)
{
    Grid out;
    out.width = grid.gridSize().x;
    out.height = grid.gridSize().y;
    out.cellSize = grid.cellSize();
    out.extent = V2f(float(out.width), float(out.height)) * out.cellSize;
    out.forces.reserve(size_t(out.width) * out.height);
    for (const ForceGrid::GridPoint& cell : grid.cells())
        out.forces.push_back(cell.staticForce);
    // Makes the list exactly width times height long, padding with still cells or cutting extras,
    // because sources indexes it without a check.
    out.forces.resize(size_t(out.width) * out.height, V2f(0.0f, 0.0f));
    return out;
}

std::vector<WindRespawnTable::Source> WindRespawnTable::sources(const Grid& grid, const Settings& settings)
{
    // A multimap keeps equal speeds in insertion order.
    std::multimap<float, V2f> candidates;
    const float m2 = settings.threshold * settings.threshold;
    for (u32 y = 0; y < grid.height; ++y)
        for (u32 x = 0; x < grid.width; ++x) {
            const V2f v = grid.forces[size_t(y) * grid.width + x];
            if (v.x * v.x + v.y * v.y < m2)
                continue;
            const float s = std::sqrt(v.x * v.x + v.y * v.y);
            // The upwind step is in cells: a preview distance of 5 at cell size 2 moves a cell
            // with wind (3, 0) by 2.5 cells towards lower x.
            const V2f cell{float(x), float(y)};
            // A still cell at a threshold of 0 has no upwind side.
            V2f p = s > 0.0f ? cell - (v / s) * settings.previewDistance / grid.cellSize : cell;
            // Written as a negated test so that a NaN coordinate also falls back to the unshifted
            // cell.
            if (!(p.x >= 0.0f && p.x < float(grid.width) && p.y >= 0.0f && p.y < float(grid.height)))
                p = cell;
            candidates.emplace(s, V2f(p.x * grid.cellSize - grid.extent.x / 2.0f,
                                      p.y * grid.cellSize - grid.extent.y / 2.0f));
        }
    std::vector<Source> out;
    out.reserve(candidates.size());
    for (const auto& [speed, position] : candidates)
        out.push_back({speed, position});
    return out;
}

std::vector<V2f> WindRespawnTable::positions(const Grid& grid, const Settings& settings, u32 streams)
{
    std::vector<V2f> out(streams, V2f(0.0f, 0.0f));
    const std::vector<Source> found = sources(grid, settings);
    // Keeps the division by found.size() and the calls to front and back off an empty list.
    if (streams == 0 || found.empty())
        return out;
    // With 100 streams and 50 sources the ratio is 2, so an influence of (0.5, 1.5) gives the
    // slowest source 1 stream per walk, the fastest 3 and one of middle speed 2.
    const float ratio = float(streams) / float(found.size());
    const float lo = settings.influence.x * ratio;
    const float span = settings.influence.y * ratio - lo;
    const float jitter = grid.cellSize - 0.1f;
    const float half = jitter / 2.0f;
    const float fastest = found.back().speed;
    const float slowest = found.front().speed;
    const float speedSpan = fastest - slowest;
    u32 filled = 0;
    auto place = [&](const Source& source) {
        // Two statements fix the order of the random draws, which the arguments of a single call
        // would leave open.
        const float x = Math<float>::Random(jitter) + source.position.x - half;
        const float y = Math<float>::Random(jitter) + source.position.y - half;
        out[filled++] = V2f(x, y);
    };
    while (filled < streams) {
        const u32 before = filled;
        // From the fastest to the slowest; among equal speeds the last found first.
        for (auto it = found.rbegin(); it != found.rend() && filled < streams; ++it) {
            // Equal speeds would divide by 0; every source then takes the fastest one's share.
            const float t = fastest == slowest ? 1.0f : std::clamp((it->speed - slowest) / speedSpan, 0.0f, 1.0f);
            const long count = std::lround(t * span + lo);
            for (long c = 0; c < count && filled < streams; ++c)
                place(*it);
        }
        if (filled == before)
            for (auto it = found.rbegin(); it != found.rend() && filled < streams; ++it)
                place(*it);
    }
    return out;
}

} // namespace KRN
