/*
 * Turns a temperature into a tint and hands it to the bound material. At start-up makeTable()
 * interpolates a few reference colours into a table with an entry for each 100 K; at run time
 * setKelvin() maps the temperature to 0..1, getColor() blends two neighbouring entries and
 * setColor() stores and writes the result. setColor() does nothing while the component is off, so
 * setActive() has to order its steps around that.
 */
#include "components/rendering/shaders/ColorTemperature.h"

#include <algorithm>
#include <cmath>

namespace KRN {

KRN_REGISTER_COMPONENT(ColorTemperature)

namespace {

// Black-body colours at reference temperatures (linear RGB, largest channel
// 1). The table between them follows a shape-preserving cubic (monotone
// Hermite), so no channel overshoots: red stays 1 up to 6500 K and then only
// falls, blue stays 0 up to 1900 K and 1 from 6600 K, green peaks at 6600 K.
struct Reference {
    float kelvin, r, g, b;
};
// Must stay in strictly rising order of kelvin: slopes() divides by the gap between neighbours and
// hermite() searches upwards.
constexpr Reference References[] = {
    {1000, 1.0000f, 0.0401f, 0.0000f},  {1500, 1.0000f, 0.1515f, 0.0000f},  {1900, 1.0000f, 0.2272f, 0.0000f},
    {2000, 1.0000f, 0.2484f, 0.0061f},  {2500, 1.0000f, 0.3577f, 0.0640f},  {3000, 1.0000f, 0.4589f, 0.1483f},
    {3500, 1.0000f, 0.5515f, 0.2520f},  {4000, 1.0000f, 0.6354f, 0.3684f},  {4500, 1.0000f, 0.7111f, 0.4919f},
    {5000, 1.0000f, 0.7792f, 0.6180f},  {5500, 1.0000f, 0.8403f, 0.7437f},  {6000, 1.0000f, 0.8952f, 0.8666f},
    {6500, 1.0000f, 0.9445f, 0.9853f},  {6600, 0.9917f, 0.9458f, 1.0000f},  {7000, 0.9102f, 0.9000f, 1.0000f},
    {8000, 0.7644f, 0.8139f, 1.0000f},  {9000, 0.6693f, 0.7541f, 1.0000f},  {10000, 0.6033f, 0.7106f, 1.0000f},
    {12000, 0.5187f, 0.6519f, 1.0000f}, {15000, 0.4493f, 0.6007f, 1.0000f}, {20000, 0.3928f, 0.5565f, 1.0000f},
    {25000, 0.3642f, 0.5331f, 1.0000f}, {30000, 0.3471f, 0.5188f, 1.0000f}, {35000, 0.3357f, 0.5091f, 1.0000f},
    {40000, 0.3277f, 0.5022f, 1.0000f},
};
constexpr int ReferenceCount = int(sizeof(References) / sizeof(References[0]));

// Fritsch-Carlson slopes of one channel at the reference points.
std::array<double, ReferenceCount> slopes(float Reference::*channel)
{
    std::array<double, ReferenceCount - 1> secant{};
    for (int i = 0; i + 1 < ReferenceCount; ++i)
        secant[size_t(i)] = (double(References[i + 1].*channel) - References[i].*channel) /
                            (double(References[i + 1].kelvin) - References[i].kelvin);
    std::array<double, ReferenceCount> m{};
    m[0] = secant[0];
    m[ReferenceCount - 1] = secant[ReferenceCount - 2];
    for (int i = 1; i + 1 < ReferenceCount; ++i) {
        const double a = secant[size_t(i - 1)], b = secant[size_t(i)];
        // A flat neighbour or a change of direction gets slope 0, which keeps the curve from
        // overshooting there, as for green at 6600 K. It also keeps a zero secant out of the
        // division below.
        if (a * b <= 0.0) {
            m[size_t(i)] = 0.0;
        } else {
            const double ha = References[i].kelvin - References[i - 1].kelvin;
            const double hb = References[i + 1].kelvin - References[i].kelvin;
            // Harmonic mean of both secants, weighted by the interval lengths. For green at 1900
            // K, ha = 400 and hb = 100 give the weights 600 and 900, and the secants 0.000189 and
            // 0.000212 give about 0.000202.
            const double wa = 2.0 * hb + ha, wb = hb + 2.0 * ha;
            m[size_t(i)] = (wa + wb) / (wa / a + wb / b);
        }
    }
    return m;
}

float hermite(float Reference::*channel, const std::array<double, ReferenceCount>& m, double kelvin)
{
    int i = 0;
    // A temperature equal to a reference point stays in the interval below it, with t = 1, and so
    // yields that point's own value. The last interval is the limit.
    while (i + 2 < ReferenceCount && kelvin > References[i + 1].kelvin)
        ++i;
    const double x0 = References[i].kelvin, x1 = References[i + 1].kelvin, h = x1 - x0;
    const double t = (kelvin - x0) / h;
    const double y0 = References[i].*channel, y1 = References[i + 1].*channel;
    const double t2 = t * t, t3 = t2 * t;
    // The slopes are per kelvin, while the Hermite basis runs over t from 0 to 1, hence the factor
    // h.
    const double v = (2 * t3 - 3 * t2 + 1) * y0 + (t3 - 2 * t2 + t) * h * m[size_t(i)] + (-2 * t3 + 3 * t2) * y1 +
                     (t3 - t2) * h * m[size_t(i + 1)];
    const double rounded = std::round(std::clamp(v, 0.0, 1.0) * 10000.0) / 10000.0;
    return float(rounded);
}

std::array<V3f, ColorTemperature::Entries> makeTable()
{
    const auto mr = slopes(&Reference::r), mg = slopes(&Reference::g), mb = slopes(&Reference::b);
    std::array<V3f, ColorTemperature::Entries> table{};
    for (int i = 0; i < ColorTemperature::Entries; ++i) {
        const double kelvin = 1000.0 + 100.0 * i;
        table[size_t(i)] = V3f(hermite(&Reference::r, mr, kelvin), hermite(&Reference::g, mg, kelvin),
                               hermite(&Reference::b, mb, kelvin));
    }
    return table;
}

} // namespace

// Filled during static initialisation, so static initialisers in other source files must not rely
// on it.
const std::array<V3f, ColorTemperature::Entries> ColorTemperature::TABLE = makeTable();

void ColorTemperature::declareProperties(ComponentProperties<ColorTemperature>& p)
{
    p.accessor("kelvin", &ColorTemperature::kelvin, &ColorTemperature::setKelvin, &Def::kelvin,
               "step=100 min=1000 max=40000");
    p.ro("color", &ColorTemperature::color, "readonly=true");
}

void ColorTemperature::init(void* data, InitStage::Enum stage)
{
    ColorAndLightShader::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_kelvin = Def().kelvin;
        m_color = V3f(1.0f);
    } else if (stage == InitStage::SceneLoaded) {
        // Has to come before setKelvin(), since setColor() writes only once the names are ready.
        setNamesReady();
        setKelvin(m_kelvin);
    }
}

V3f ColorTemperature::getColor(float t)
{
    // 5050 K arrives as t = 0.10385, so x = 40.5: entries 40 (5000 K) and 41 (5100 K) count half
    // each. On a whole x both indices are equal, w is 0 and the entry is returned as it is.
    const float x = t * float(Entries - 1);
    const int lo = std::clamp(int(std::floor(x)), 0, Entries - 1);
    const int hi = std::clamp(int(std::ceil(x)), 0, Entries - 1);
    const float w = float(hi) - x;
    return TABLE[size_t(hi)] * (1.0f - w) + TABLE[size_t(lo)] * w;
}

void ColorTemperature::setKelvin(float kelvin)
{
    m_kelvin = kelvin;
    float t = (kelvin - 1000.0f) / 39000.0f;
    if (std::isnan(t))
        t = 0.0f; // what no clamp catches: read as 1000 K
    t = std::min(1.0f, std::max(0.0f, t));
    setColor(getColor(t));
}

void ColorTemperature::setColor(const V3f& colour)
{
    if (!active())
        return;
    m_color = colour;
    if (bound() && namesReady())
        write("shiftColor", colour);
}

void ColorTemperature::setActive(bool active)
{
    if (active) {
        // The base is switched on first, or setColor() would ignore the colour of the stored
        // temperature.
        Component::setActive(true);
        setKelvin(m_kelvin);
    } else {
        // White goes out while the component is still active; after the base call setColor() would
        // drop it. m_kelvin is kept for switching on again.
        setColor(V3f(1.0f));
        Component::setActive(false);
    }
}

} // namespace KRN
