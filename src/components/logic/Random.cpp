#include "components/logic/Random.h"

#include "math/Math.h"

#include <cmath>
#include <cstdint>

namespace KRN {

void Random::declareProperties(ComponentProperties<Random>& p)
{
    p.field("range", &Random::range, &Def::range);
    p.ro("randomFloat", &Random::randomFloat);
    p.ro("randomInt", &Random::randomInt);
    p.callback("randomize", &Random::randomize).unsaved();
}

void Random::init(void* data, InitStage::Enum stage)
{
    Component::init(data, stage);
    if (stage == InitStage::Allocated)
        m_value = 0.0f; // a reused slot shows nothing of its last owner
    else if (stage == InitStage::SceneLoaded)
        randomize();
}

void Random::randomize()
{
    const float span = range.y - range.x;
    m_value = range.x + Math<float>::Random(span);
}

int32_t Random::randomInt() const
{
    // A range from level data may reach past what an i32 holds, where the
    // plain conversion is undefined.
    const float down = std::floor(m_value);
    if (std::isnan(down))
        return 0;
    if (down <= -2147483648.0f)
        return INT32_MIN;
    if (down >= 2147483648.0f)
        return INT32_MAX;
    return static_cast<int32_t>(down);
}

KRN_REGISTER_COMPONENT(Random)

} // namespace KRN
