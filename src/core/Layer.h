#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

namespace KRN {

class RenderBase2D;

// The 55 draw layers, back to front. The value goes into the render mask's
// layer key and into nodes; the label ("Layer" enum, property type 60) is the
// saved and displayed form.
class Layer {
public:
    enum Value : uint32_t {
        Back = 0,
        BackParallax10 = 1, // the farthest parallax layer
        BackParallax09,
        BackParallax08,
        BackParallax07,
        BackParallax06,
        BackParallax05,
        BackParallax04,
        BackParallax03,
        BackParallax02,
        BackParallax01 = 10,
        Back10 = 11,
        Back09,
        Back08,
        Back07,
        Back06,
        Back05,
        Back04,
        Back03,
        Back02,
        Back01 = 20,
        Main = 21,
        Triggers = 22,
        Particles = 23,
        Front01 = 24,
        Front02,
        Front03,
        Front04,
        Front05,
        Front06,
        Front07,
        Front08,
        Front09,
        Front10 = 33,
        FrontParallax01 = 34,
        FrontParallax02,
        FrontParallax03 = 36,
        FrontOverlay = 37,
        Front = 38,
        KorrinDirectorsCamFb0 = 39, // the post-processing framebuffer sprites
        Camera1Fb0 = 40,
        Camera2Fb0 = 41,
        Lighting = 42,
        UIWorld = 43,
        UIWorld1,
        UIWorld2,
        UIDesign = 46,
        UIDesign1,
        UIDesign2,
        UI = 49,
        UI1,
        UI2,
        UIEditorWorld = 52,
        UIEditor = 53,
        None = 54,
        Count = 55,
    };

    static constexpr uint32_t EnumId = 60;

    // The label of each value.
    static const char* const labels[Count];

    // How far each layer follows the camera: 0 moves with the world, 1 would
    // stay on screen, below 0 moves faster than the world.
    static std::array<float, Count> parallaxFactors;
    // Editor flags: the renderer skips hidden layers; the editor selects only
    // on visible, unlocked layers.
    static std::array<uint8_t, Count> visible;
    static std::array<uint8_t, Count> locked;

    // Registers the "Layer" enum and resets the tables; a start-up routine.
    static void preMain();

    // (layer + z / 15) / 55 in double precision, as a float: grows with the
    // layer and, inside it, with z (a renderer's layerZ, 0 to 15).
    static float depth(float z, uint32_t layer);
    // The same with the layer of the renderer's node ("none" without one)
    // and the renderer's layerZ. Made where the renderer's class is known,
    // so the kernel needs nothing of the renderers.
    template <class Renderer>
    static float depth(const Renderer* renderer)
    {
        static_assert(std::is_base_of_v<RenderBase2D, Renderer>, "the depth of a renderer");
        if (!renderer)
            return depth(0.0f, None);
        const auto* node = renderer->owner();
        return depth(renderer->layerZ(), node ? uint32_t(node->effectiveLayer()) : uint32_t(None));
    }

    // Carries a camera's post-processing framebuffer (39 to 41).
    static bool isFB(uint32_t layer);
    // Drawn with the camera's screen-pixel projection.
    static bool isPixelExact(uint32_t layer);
    // Drawn with the camera's design-resolution projection.
    static bool isInDesignResolution(uint32_t layer);

    // Editor helpers. They touch layers 1 to 51 except the framebuffer layers;
    // layer 0 and layers 52 to 54 stay as they are.
    // only: visible exactly inside [from, to]; otherwise: all visible.
    static void showOnlyLayers(uint32_t from, uint32_t to, bool only);
    // Unlocks the layers inside [from, to]; the others keep their flags.
    static void unlockOnlyLayers(uint32_t from, uint32_t to);
    // Every layer of [from, to): visible = show, locked = !show.
    static void showLayers(uint32_t from, uint32_t to, bool show);
    // Bit n set when layer n is visible / locked.
    static uint64_t getVisiblemask();
    static uint64_t getLockmask();
    static void clearParallaxFactors();
    // Writes the non-zero factors again (the zero entries stay as they are).
    static void setParallaxFactors();
};

} // namespace KRN
