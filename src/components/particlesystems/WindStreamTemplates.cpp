/*
 * Builds the vertex lists of two flat shapes, a tapering ribbon and a triangle, at a given depth.
 */
#include "components/particlesystems/WindStreamTemplates.h"

namespace KRN::WindStreamTemplates {

std::vector<V3f> ribbon(i32 controlPoints, float z)
{
    std::vector<V3f> out;
    if (controlPoints > 0)
        out.reserve(size_t(controlPoints) * 2 + 1);
    // For 2 control points the step is 0.5: pairs at x = 0 and 0.5, then the tip at 1, 5 vertices
    // in all.
    const float step = controlPoints > 0 ? 1.0f / float(controlPoints) : 0.0f;
    float x = 0.0f;
    for (i32 i = 0; i < controlPoints; ++i) {
        out.emplace_back(x, -0.5f, z);
        out.emplace_back(x, 0.5f, z);
        x += step;
    }
    out.emplace_back(x, 0.0f, z);
    return out;
}

std::vector<V3f> triangle(float z)
{
    // The corners lie on the unit circle, 120 degrees apart and counterclockwise.
    return {V3f(1.0f, 0.0f, z), V3f(-0.5f, 0.8660254f, z), V3f(-0.5f, -0.8660254f, z)};
}

} // namespace KRN::WindStreamTemplates
