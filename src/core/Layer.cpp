/*
 * Holds the state of each drawing layer, addressed by layer number: whether it is visible, whether
 * it is locked, and how strongly it follows parallax. The three arrays are static and shared, so a
 * change made by the show and unlock functions is seen by whoever reads them next, including the
 * two mask getters. The start-up hook publishes the layer names as an enum and puts the arrays
 * back to their defaults. The remaining functions are pure tests and arithmetic on the layer
 * number.
 */
#include "core/Layer.h"

#include "base/Initializer.h"
#include "core/Enum.h"

#include <array>

namespace KRN {

namespace {

struct ParallaxEntry {
    uint32_t layer;
    float factor;
};

// The farthest background layers nearly stay on screen; the front parallax
// layers move faster than the world.
constexpr ParallaxEntry NonZeroParallax[] = {
    {1, 0.999f}, {2, 0.95f}, {3, 0.85f}, {4, 0.75f}, {5, 0.65f}, {6, 0.55f},  {7, 0.45f},
    {8, 0.35f},  {9, 0.25f}, {10, 0.15f}, {34, -0.1f}, {35, -0.3f}, {36, -0.5f},
};

// Layers the editor helpers leave alone: the back layer, the framebuffer
// layers and the editor's own and "none".
bool editorManaged(uint32_t layer)
{
    return layer >= 1 && layer <= 51 && !Layer::isFB(layer);
}

constexpr std::array<float, Layer::Count> defaultParallax()
{
    // Zeroed first, because the table lists only layers with a factor; the others must read 0.
    std::array<float, Layer::Count> factors{};
    for (const ParallaxEntry& entry : NonZeroParallax)
        factors[entry.layer] = entry.factor;
    return factors;
}

constexpr std::array<uint8_t, Layer::Count> defaultVisible()
{
    std::array<uint8_t, Layer::Count> flags{};
    flags.fill(1);
    return flags;
}

constexpr std::array<uint8_t, Layer::Count> defaultLocked()
{
    std::array<uint8_t, Layer::Count> flags{};
    for (uint32_t layer : {0u, 39u, 40u, 41u})
        flags[layer] = 1;
    return flags;
}

// The bool exists only so that its initialiser runs, which registers the hook during static
// initialisation.
const bool g_LayerHooked = [] {
    Initializer::AddStartupHook(&Layer::preMain);
    return true;
}();

} // namespace

// The position is the layer number, which the range tests and the parallax table spell out as
// literals: "camera1.fb0" must stay at 40 and "UI" at 49. Inserting a label shifts every later
// one.
const char* const Layer::labels[Count] = {
    "back",           "backParallax10", "backParallax09", "backParallax08",  "backParallax07",
    "backParallax06", "backParallax05", "backParallax04", "backParallax03",  "backParallax02",
    "backParallax01", "back10",         "back09",         "back08",          "back07",
    "back06",         "back05",         "back04",         "back03",          "back02",
    "back01",         "main",           "triggers",       "particles",       "front01",
    "front02",        "front03",        "front04",        "front05",         "front06",
    "front07",        "front08",        "front09",        "front10",         "frontParallax01",
    "frontParallax02", "frontParallax03", "frontOverlay", "front",           "KorrinDirectorsCam.fb0",
    "camera1.fb0",    "camera2.fb0",    "lighting",       "UI world",        "UI world 1",
    "UI world 2",     "UI design",      "UI design 1",    "UI design 2",     "UI",
    "UI 1",           "UI 2",           "UI_EDITOR_WORLD", "UI_EDITOR",      "none",
};

// Constant-initialised to the start-up state, so they hold before start-up too.
std::array<float, Layer::Count> Layer::parallaxFactors = defaultParallax();
std::array<uint8_t, Layer::Count> Layer::visible = defaultVisible();
std::array<uint8_t, Layer::Count> Layer::locked = defaultLocked();

void Layer::preMain()
{
    Enum* e = Enum::getOrCreate("Layer", EnumId);
    for (uint32_t layer = 0; layer < Count; ++layer)
        e->add(labels[layer], layer);
    visible = defaultVisible();
    locked = defaultLocked();
    clearParallaxFactors();
    setParallaxFactors();
}

// Gives each layer a slice 1/55 deep and places z inside it: layer 21 with z 7.5 yields 21.5 / 55,
// about 0.391. A z of 15 already equals the start of the next layer, so z must stay in 0 to below
// 15 to keep layers apart.
float Layer::depth(float z, uint32_t layer) { return float((double(layer) + double(z) / 15.0) / 55.0); }

bool Layer::isFB(uint32_t layer) { return layer >= 39 && layer <= 41; }

bool Layer::isPixelExact(uint32_t layer) { return isFB(layer) || (layer >= 49 && layer <= 51) || layer == 53; }

bool Layer::isInDesignResolution(uint32_t layer) { return layer >= 46 && layer <= 48; }

// Both ends are included. With only false, the range is ignored and every managed layer is shown.
void Layer::showOnlyLayers(uint32_t from, uint32_t to, bool only)
{
    for (uint32_t layer = 0; layer < Count; ++layer)
        if (editorManaged(layer))
            visible[layer] = !only || (from <= layer && layer <= to);
}

void Layer::unlockOnlyLayers(uint32_t from, uint32_t to)
{
    for (uint32_t layer = 0; layer < Count; ++layer)
        if (editorManaged(layer) && from <= layer && layer <= to)
            locked[layer] = 0;
}

// Here the end is excluded and no layer is exempt: (49, 52, false) hides and locks 49, 50 and 51.
// Visibility and lock change together, overwriting any earlier lock.
void Layer::showLayers(uint32_t from, uint32_t to, bool show)
{
    for (uint32_t layer = from; layer < to && layer < Count; ++layer) {
        visible[layer] = show;
        locked[layer] = !show;
    }
}

namespace {

uint64_t flagMask(const std::array<uint8_t, Layer::Count>& flags)
{
    uint64_t mask = 0;
    // Bit n stands for layer n, so the default locks on 0, 39, 40 and 41 give 0x38000000001. The 1
    // is widened before the shift, since layers above 31 would overflow a 32-bit value.
    for (uint32_t layer = 0; layer < Layer::Count; ++layer)
        if (flags[layer])
            mask |= uint64_t(1) << layer;
    return mask;
}

} // namespace

uint64_t Layer::getVisiblemask() { return flagMask(visible); }

uint64_t Layer::getLockmask() { return flagMask(locked); }

void Layer::clearParallaxFactors() { parallaxFactors.fill(0.0f); }

// Writes only the listed layers, so the start-up hook clears the array first; otherwise a factor
// changed on another layer would survive.
void Layer::setParallaxFactors()
{
    for (const ParallaxEntry& entry : NonZeroParallax)
        parallaxFactors[entry.layer] = entry.factor;
}

} // namespace KRN
