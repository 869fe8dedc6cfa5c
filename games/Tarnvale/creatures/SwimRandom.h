#pragma once

#include "math/Types.h"

#include <cstdlib>

namespace KorrinGames {

// A value uniform in (range.x, range.y), drawn from rand() in double
// precision, so srand repeats the draws.
inline float swimRandomIn(KRN::V2f range)
{
    const double r = double(std::rand()) / 2147483647.0;
    return float(double(range.x) + (double(range.y) - double(range.x)) * r);
}

} // namespace KorrinGames
