/*
 * Turns five sliders and a swatch into undoable blend colour writes on the renderers under the
 * selection. Showing the bar subscribes to the selection event and fills m_originalColors, the
 * base that slider moves are computed from. Taking a slider closes the undo step before it, moving
 * it pushes commands into the open step, and leaving it closes that step and takes the written
 * colours as the new base. A selection change resets base and sliders under m_quiet, so that the
 * reset does not come back as a user's move. The swatch bypasses the base and writes one renderer
 * directly.
 */
#include "ui/korred/modes/colour/ColorToolController.h"

#include "actions/EditActions.h"
#include "actions/UndoManager.h"
#include "components/rendering/RenderBase2D.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/NodeUtils.h"
#include "ui/korred/inspector/editors/ColorSelectors.h"
#include "ui/korred/modes/KorredEditorBase.h"
#include "ui/korred/modes/ObjectSelection.h"
#include "ui/korred/root/GUIManager.h"
#include "utils/StringUtils.h"
#include "widgets/Controls/Label.h"
#include "widgets/Controls/NumericTextBox.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <sstream>

namespace Widgets::Controllers {

namespace {

// The upper end is missing here because the constructor gives every slider the same maximum of 1.
struct ColourSliderSpec {
    const char* label;
    float min;
    float step;
};

// The rows must follow the order of the Slider enum: the row index becomes the slider's UserId,
// which onSliderChanged reads back as the operation.
constexpr ColourSliderSpec colourSliders[ColorToolController::SliderCount] = {
    {"Hue", -1.0f, 0.005f},       {"Saturation", -1.0f, 0.005f}, {"Luminosity", -1.0f, 0.05f},
    {"Contrast", -1.0f, 0.005f}, {"Alpha", 0.0f, 0.05f}};

const Margin colourLabelMargin(2, 0, 4, 4);
const Margin colourSliderLabelMargin(2, 0, 2, 4);

// Every RenderBase2D of the node, derived classes too, in order; with
// descendants when asked.
std::vector<KRN::Component*> colourRenderersOf(const KRN::Node* node, bool descendants)
{
    std::vector<KRN::Component*> out;
    if (node)
        node->getComponents(&out, KRN::RenderBase2D::_info.type, true, descendants, true);
    return out;
}

KRN::PropertyBase* colourLiveProperty()
{
    return KRN::ComponentManager::getComponentProperty(KRN::FixedSymbolize("RenderBase2D"), "blendColor");
}

KRN::PropertyBase* colourDefProperty()
{
    return KRN::ComponentManager::getComponentDefProperty(KRN::FixedSymbolize("RenderBase2D"), "blendColor");
}

// The live and saved colour as one undoable command; the step stays open so
// that one undo takes back a whole slider use.
void colourWriteOpen(KRN::RenderBase2D* renderer, KRN::V4f colour)
{
    KRN::PropertyBase* live = colourLiveProperty();
    KRN::PropertyBase* saved = colourDefProperty();
    // Live and saved colour are written together or not at all, so a renderer without a def is
    // skipped.
    if (!live || !saved || !renderer->def())
        return;
    const std::string text = KRN::StringUtils::from(colour);
    auto* action = new KRN::Actions::SetPropertyDef(live, renderer, saved, renderer->def(), text.c_str());
    auto* command = new KRN::Actions::Command("Set Property", action);
    // The command is applied here and then pushed without a mark(); the focus, blur and selection
    // handlers set the bounds of the undo step.
    command->trigger();
    ::the<KRN::UndoManager>()->push(command);
}

// The editor's selection is the GUI root's shared one.
KRN::ObjectSelection* colourSelection(KRN::KorredEditorBase* editor)
{
    return editor && ::Singleton<KRN::GUIManager>::exists() ? &::the<KRN::GUIManager>()->objectSelection() : nullptr;
}

// Reads up to four numbers separated by blanks and stops at the first that doesn't parse. Channels
// not reached stay 0: "0.5 0.25" gives (0.5, 0.25, 0, 0), so a missing alpha means transparent.
KRN::V4f colourFromText(const String& text)
{
    KRN::V4f colour(0.0f, 0.0f, 0.0f, 0.0f);
    std::istringstream in(text);
    for (int i = 0; i < 4 && (in >> colour[i]); ++i) {
    }
    return colour;
}

} // namespace

// Divides by the largest channel, then stretches what is left to 0..1 to find the hue's sector.
// (0.2, 0.8, 0.8) has v = 0.8 and becomes (0.25, 1, 1), so s = 0.75; stretched it is (0, 1, 1),
// and the green branch gives 120 + 60 * (1 - 0) = 180 degrees.
KRN::V3f rgb_to_hsv(KRN::V4f colour)
{
    float r = colour.r, g = colour.g, b = colour.b;
    const float v = std::max(r, std::max(g, b));
    // Black would divide by zero below.
    if (v == 0.0f)
        return KRN::V3f(0.0f, 0.0f, 0.0f);
    r /= v;
    g /= v;
    b /= v;
    const float mn = std::min(r, std::min(g, b));
    const float mx = std::max(r, std::max(g, b));
    const float s = mx - mn;
    // A grey has no hue; 0 is returned for it, and the division by s is avoided.
    if (s == 0.0f)
        return KRN::V3f(0.0f, 0.0f, v);
    r = (r - mn) / s;
    g = (g - mn) / s;
    b = (b - mn) / s;
    float h;
    // Comparing with 1 is exact here: the largest channel was divided by itself, and its stretch
    // divides the same difference by itself.
    if (r == 1.0f) {
        h = 60.0f * (g - b);
        // Hues between magenta and red come out negative: g = 0 and b = 0.5 give -30, which
        // becomes 330.
        if (h < 0.0f)
            h += 360.0f;
    } else if (g == 1.0f) {
        h = 120.0f + 60.0f * (b - r);
    } else {
        h = 240.0f + 60.0f * (r - g);
    }
    return KRN::V3f(h, s, v);
}

// Inverse of rgb_to_hsv; the hue must not be negative, which colorOperation ensures by wrapping it
// first. (180, 0.75, 0.8) gives sector 3 with f = 0, so p = 0.2 and q = 0.8, and the result is
// (0.2, 0.8, 0.8) again.
KRN::V4f hsv_to_rgb(KRN::V3f hsv)
{
    const double s = hsv.y, v = hsv.z;
    if (s <= 0.0)
        return KRN::V4f(float(v), float(v), float(v), 0.0f);
    // A full turn counts as 0, which keeps the sector within 0 to 5; sector 5 is the default case.
    double hh = hsv.x >= 360.0f ? 0.0 : double(hsv.x) / 60.0;
    const long i = long(hh);
    const double f = hh - double(i);
    const double p = v * (1.0 - s);
    const double q = v * (1.0 - s * f);
    const double t = v * (1.0 - s * (1.0 - f));
    double r, g, b;
    switch (i) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    default: r = v, g = p, b = q; break;
    }
    return KRN::V4f(float(r), float(g), float(b), 0.0f);
}

// Shifts one HSV component and converts back; other operations only pass through the clamps. Since
// rgb_to_hsv gives greys the hue 0, raising their saturation tints them red.
KRN::V4f ColorToolController::colorOperation(KRN::V4f colour, unsigned operation, float value)
{
    KRN::V3f hsv = rgb_to_hsv(colour);
    switch (operation) {
    case Hue:
        // The value is a fraction of a full turn: hue 350 with 0.1 gives 386, wrapped to 26.
        hsv.x += value * 360.0f;
        while (hsv.x >= 360.0f)
            hsv.x -= 360.0f;
        while (hsv.x < 0.0f)
            hsv.x += 360.0f;
        break;
    case Saturation: hsv.y += value; break;
    case Luminosity: hsv.z += value; break;
    default: break;
    }
    // The lower bounds sit just above zero, so the result keeps a trace of colour and brightness
    // and does not take the grey branch of hsv_to_rgb.
    hsv.y = std::clamp(hsv.y, 0.000001f, 1.0f);
    hsv.z = std::clamp(hsv.z, 0.0000011f, 1.0f);
    KRN::V4f out = hsv_to_rgb(hsv);
    // hsv_to_rgb returns alpha 0, so the caller's alpha has to be put back.
    out.a = colour.a;
    return out;
}

ColorToolController::ColorToolController(Controls::Base* parent, KRN::KorredEditorBase* editor)
    : DetailbarController(parent), m_editor(editor)
{
    // m_written starts as zeros, which would count as written values; NaN marks them as unset.
    forgetWritten();
    auto* title = new Controls::Label(panel());
    title->SetText("Colors");
    title->SizeToContents();
    title->SetMargin(colourLabelMargin);
    title->Dock(Pos::Left);

    for (unsigned i = 0; i < SliderCount; ++i) {
        auto* label = new Controls::Label(panel());
        label->SetText(colourSliders[i].label);
        label->SizeToContents();
        label->SetMargin(colourSliderLabelMargin);
        label->Dock(Pos::Left);

        auto* slider = new Controls::NumericSliderBox(panel());
        slider->SetWidth(170);
        slider->SetMin(-1.0f);
        slider->SetMax(1.0f);
        slider->SetStep(0.005f);
        // The handlers are shared by all sliders and tell them apart by this index.
        slider->UserId = int(i);
        // Set before onValueChanged is connected, so the starting value does not arrive as a move.
        slider->SetValue(0.0f);
        slider->Dock(Pos::Left);
        slider->onValueChanged.Add(this, &ColorToolController::onSliderChanged);
        slider->onLostKeyboardFocus.Add(this, &ColorToolController::onSliderBlurred);
        slider->onEscape.Add(this, &ColorToolController::onSliderReset);
        slider->onKeyboardFocus.Add(this, &ColorToolController::onSliderFocussed);
        m_sliders[i] = slider;
    }
    // The handlers are connected by now, but m_originalColors is still empty, so a change reported
    // from here writes nothing.
    for (unsigned i = 0; i < SliderCount; ++i) {
        m_sliders[i]->SetMin(colourSliders[i].min);
        m_sliders[i]->SetStep(colourSliders[i].step);
    }

    auto* colour = new Controls::Label(panel());
    colour->SetText("Color");
    colour->SizeToContents();
    colour->SetMargin(colourLabelMargin);
    colour->Dock(Pos::Left);

    m_colorPanel = new Controls::Property::HSVAColorPanel(panel());
    m_colorPanel->Dock(Pos::Left);
    m_colorPanel->SizeToChildren();
    m_colorPanel->onTextEntered.Add(this, &ColorToolController::onChangeBlendcolor);
    // Stays disabled until onSelectionChanged finds a single selected object with a renderer.
    m_colorPanel->SetDisabled(true);
}

// The bar may be destroyed while shown; without this the event would keep a pointer to a dead
// controller.
ColorToolController::~ColorToolController() { connectSelection(false); }

void ColorToolController::connectSelection(bool on)
{
    // Repeated calls do nothing. When the manager or the event is missing, m_subscribed stays as
    // it was, so a later call tries again.
    if (on == m_subscribed || !::Singleton<KRN::EventManager>::exists())
        return;
    KRN::EventManager* events = ::the<KRN::EventManager>();
    KRN::Event* event = events->getEvent(KRN::Symbolize("Korred_SelectionChanged"));
    if (!event)
        return;
    if (on) {
        event->connectMethod<ColorToolController, &ColorToolController::onSelectionChanged>(this);
        events->addSubscriber(this, event);
    } else {
        event->disconnect(this);
        events->removeSubscriber(this, event);
    }
    m_subscribed = on;
}

void ColorToolController::show()
{
    connectSelection(true);
    // A selection made while the bar was hidden sent no event here, so the base is taken by hand.
    updateColorTable();
    DetailbarController::show();
}

void ColorToolController::hide()
{
    connectSelection(false);
    DetailbarController::hide();
}

void ColorToolController::updateColorTable()
{
    m_originalColors.clear();
    KRN::ObjectSelection* selection = colourSelection(m_editor);
    if (!selection)
        return;
    for (KRN::PoolHandle handle : selection->items()) {
        KRN::Node* node = KRN::NodeManager::getNode(handle);
        // Keyed by component handle: a renderer reached twice, through a selected node and its
        // selected ancestor, is stored once and gets a single write per move.
        for (KRN::Component* component : colourRenderersOf(node, true))
            m_originalColors[component->handle] = static_cast<KRN::RenderBase2D*>(component)->blendColor();
    }
}

void ColorToolController::setSliderQuietly(unsigned index, float value)
{
    m_quiet = true;
    m_sliders[index]->SetValue(value);
    m_quiet = false;
    // Forgetting the last written value lets the user's next move through, even to the same
    // number.
    m_written[index] = std::numeric_limits<float>::quiet_NaN();
}

// NaN equals nothing, itself included, so the repeat test in onSliderChanged fails for every
// slider until its next move.
void ColorToolController::forgetWritten() { m_written.fill(std::numeric_limits<float>::quiet_NaN()); }

void ColorToolController::onSelectionChanged(void*)
{
    ::the<KRN::UndoManager>()->mark();
    KRN::ObjectSelection* selection = colourSelection(m_editor);
    KRN::RenderBase2D* single = nullptr;
    if (selection && selection->items().size() == 1)
        if (KRN::Node* node = selection->firstObject())
            single = node->getComponent<KRN::RenderBase2D>();
    // The swatch shows a colour only when it stands for one renderer; otherwise it keeps its last
    // text and is disabled.
    if (single) {
        const KRN::V4f colour = single->blendColor();
        m_colorPanel->SetPropertyValue(KRN::StringUtils::from(colour), false);
        m_colorPanel->SetDisabled(false);
    } else {
        m_colorPanel->SetDisabled(true);
    }

    // The base must be retaken before the mean below is computed from it.
    updateColorTable();
    for (unsigned i = 0; i < SliderCount; ++i)
        setSliderQuietly(i, 0.0f);
    // The slider shows the selection's mean alpha; only the user's own move
    // writes it.
    float alpha = 0.0f;
    for (const auto& [handle, colour] : m_originalColors)
        alpha += colour.a;
    // Alphas 1 and 0.5 show as 0.75; an empty table shows 0 and avoids 0 / 0.
    if (!m_originalColors.empty())
        alpha /= float(m_originalColors.size());
    setSliderQuietly(Alpha, alpha);
}

void ColorToolController::onSliderFocussed(Controls::Base*)
{
    KRN::UndoManager* undo = ::the<KRN::UndoManager>();
    undo->mark();
    // Taken after the mark: a longer history later on means that this slider use pushed something
    // which Escape may take back.
    m_sliderStepStart = undo->commands().size();
    forgetWritten();
}

void ColorToolController::onSliderChanged(Controls::Base* control)
{
    auto* slider = dynamic_cast<Controls::NumericSliderBox*>(control);
    if (m_quiet || !slider)
        return;
    const float v = slider->GetValue();
    if (std::fabs(v) < FLT_EPSILON)
        return;
    const unsigned operation = unsigned(slider->UserId);
    if (operation < SliderCount) {
        if (m_written[operation] == v)
            return;
        m_written[operation] = v;
    }
    // Each move starts from the stored colour, not the current one, so dragging through 0.1 to 0.2
    // shifts by 0.2 and not by 0.3.
    for (const auto& [handle, stored] : m_originalColors) {
        KRN::RenderBase2D* renderer = KRN::resolveComponent<KRN::RenderBase2D>(handle);
        // The table holds handles, and a renderer may have gone since it was taken.
        if (!renderer)
            continue;
        KRN::V4f colour = stored;
        switch (operation) {
        case Hue:
        case Saturation:
        case Luminosity: colour = colorOperation(colour, operation, v); break;
        case Contrast: {
            // A plain gain on the three colour channels: v = 1 gives 1.25 * 1.25 = 1.5625, v = -1
            // gives 0.5625. A channel of 0.8 at v = 1 reaches 1.25 and is clamped to 1.
            const float factor = (1.0f + v / 4.0f) * (1.0f + v / 4.0f);
            for (int c = 0; c < 3; ++c)
                colour[c] = std::clamp(colour[c] * factor, 0.0f, 1.0f);
            break;
        }
        // Unlike the other sliders this one is absolute: every renderer gets the same alpha.
        case Alpha: colour.a = v; break;
        default: continue;
        }
        colourWriteOpen(renderer, colour);
    }
}

void ColorToolController::onSliderBlurred(Controls::Base* control)
{
    ::the<KRN::UndoManager>()->mark();
    // No step length can exceed SIZE_MAX, so Escape reverts nothing until a slider takes the focus
    // again.
    m_sliderStepStart = SIZE_MAX;
    // The colours just written become the new base, from which a slider at 0 means no shift.
    updateColorTable();
    if (auto* slider = dynamic_cast<Controls::NumericSliderBox*>(control))
        setSliderQuietly(unsigned(slider->UserId), 0.0f);
}

void ColorToolController::onSliderReset(Controls::Base*)
{
    // After the undo the same slider value has to be able to write again.
    forgetWritten();
    KRN::UndoManager* undo = ::the<KRN::UndoManager>();
    // With 7 commands at focus and 9 now, the open step is undone; with 7 still, the slider pushed
    // nothing and the earlier step is left alone.
    if (undo->commands().size() > m_sliderStepStart)
        undo->undo();
}

void ColorToolController::onChangeBlendcolor(Controls::Base*)
{
    KRN::ObjectSelection* selection = colourSelection(m_editor);
    if (!selection || selection->empty())
        return;
    KRN::Node* node = selection->firstObject();
    auto* renderer = node ? node->getComponent<KRN::RenderBase2D>() : nullptr;
    if (!renderer)
        return;
    // Parsing and formatting again turns partial input into four full channels before it reaches
    // the properties.
    const std::string text = KRN::StringUtils::from(colourFromText(m_colorPanel->GetPropertyValue()));
    KRN::NodeUtils::setPropertyDef(colourLiveProperty(), renderer, colourDefProperty(), renderer->def(),
                                   text.c_str());
}

} // namespace Widgets::Controllers
