#pragma once

// The themed levels' walkthroughs fly east: a climb from the start, then
// legs of gliding east each ending in a short rise, then a last glide.
#include "games/Tarnvale/levels/Walkthrough.h"

namespace KRN::Test {

inline Recording flyEast(int climb, int legs, int lastGlide = 0)
{
    using K = sf::Keyboard;
    Recording east = {{climb, {K::Right, K::Up}}};
    for (int i = 0; i < legs; ++i) {
        east.push_back({100, {K::Right}});
        east.push_back({25, {K::Right, K::Up}});
    }
    if (lastGlide > 0)
        east.push_back({lastGlide, {K::Right}});
    return east;
}

} // namespace KRN::Test
