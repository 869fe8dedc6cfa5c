/*
 * Builds a row of three labelled number boxes and a read-out label, and carries brush values one
 * way, from the boxes into the wind editor. The constructor reads the editor's values and fills
 * the boxes; after that a change in a box arrives in onSliderChanged, which picks the brush field
 * by the box's UserId. Mouse movement brings the hovered force back into the read-out. The event
 * connection lasts from show() to hide() or destruction.
 */
#include "ui/korred/modes/wind/ForceGridEditorController.h"

#include "core/EventManager.h"
#include "ui/korred/modes/wind/ForceGridEditor.h"
#include "widgets/Controls/Label.h"
#include "widgets/Controls/NumericTextBox.h"

#include <cstdio>

namespace Widgets::Controllers {

namespace {

// Indexed like Box, so the order must match the enum: entry 1, Strength, becomes UserId 1 and ends
// up in brushStrength.
constexpr const char* FgpBoxNames[] = {"Width", "Strength", "Force"};
constexpr const char* FgpChangedEvent = "Korred_ForceParametersChanged";

} // namespace

ForceGridEditorController::ForceGridEditorController(Controls::Base* parent, KRN::ForceGridEditor* editor)
    : DetailbarController(parent), m_editor(editor)
{
    for (int i = 0; i < 3; ++i) {
        auto* label = new Controls::Label(panel());
        label->SetText(FgpBoxNames[i], true);
        label->SizeToContents();
        label->SetMargin(Margin(2, 0, 2, 4));
        label->Dock(Pos::Left);

        auto* box = new Controls::NumericSliderBox(panel());
        box->SetWidth(BoxWidth);
        box->SetName(FgpBoxNames[i]);
        box->UserId = i;
        box->Dock(Pos::Left);
        box->onValueChanged.Add(this, &ForceGridEditorController::onSliderChanged);
        box->onLostKeyboardFocus.Add(this, &ForceGridEditorController::onSliderBlurred);
        box->onEscape.Add(this, &ForceGridEditorController::onSliderReset);
        box->onKeyboardFocus.Add(this, &ForceGridEditorController::onSliderFocussed);
        m_boxes[size_t(i)] = box;
    }
    // Filled before the editor can be written: each SetValue reports back
    // the value it came from.
    const float width = editor ? editor->brushWidth : KRN::ForceGridEditor::DefaultBrushWidth;
    const float strength = editor ? editor->brushStrength : KRN::ForceGridEditor::DefaultBrushStrength;
    const float force = editor ? editor->brushForce : KRN::ForceGridEditor::DefaultBrushForce;
    const float maxForce = editor ? editor->maxForce : KRN::ForceGridEditor::DefaultMaxForce;
    m_boxes[Width]->SetMin(0.5f);
    m_boxes[Width]->SetMax(10.0f);
    m_boxes[Width]->SetValue(width);
    m_boxes[Strength]->SetMin(0.0f);
    m_boxes[Strength]->SetMax(1.0f);
    m_boxes[Strength]->SetValue(strength);
    m_boxes[Force]->SetMin(0.0f);
    // The limit is copied once; a later change of the editor's maxForce does not move it.
    m_boxes[Force]->SetMax(maxForce);
    m_boxes[Force]->SetValue(force);

    m_readOut = new Controls::Label(panel());
    m_readOut->SetName("ForceReadOut");
    m_readOut->SetText(" = 0.0", true);
    m_readOut->SetWidth(100);
    m_readOut->SetMargin(Margin(2, 0, 2, 4));
    m_readOut->Dock(Pos::Left);
}

// If the panel dies while shown, the event would otherwise go on calling a destroyed controller.
ForceGridEditorController::~ForceGridEditorController() { listen(false); }

void ForceGridEditorController::listen(bool on)
{
    // m_hearsChanges records the state, so two show() calls leave one connection. If the event
    // cannot be had, the flag stays false and the next show() tries again.
    if (!::Singleton<KRN::EventManager>::exists() || on == m_hearsChanges)
        return;
    KRN::EventManager* events = ::the<KRN::EventManager>();
    if (on) {
        KRN::Event* changed = events->getEvent(KRN::Symbolize(FgpChangedEvent));
        if (!changed)
            return;
        changed->connectMethod<ForceGridEditorController, &ForceGridEditorController::onForceParametersChanged>(this);
        events->addSubscriber(this, changed);
    } else if (KRN::Event* changed = events->findEvent(KRN::Symbolize(FgpChangedEvent))) {
        changed->disconnect(this);
        events->removeSubscriber(this, changed);
    }
    m_hearsChanges = on;
}

void ForceGridEditorController::show()
{
    listen(true);
    DetailbarController::show();
}

void ForceGridEditorController::hide()
{
    listen(false);
    DetailbarController::hide();
}

void ForceGridEditorController::onSliderChanged(Controls::Base* control)
{
    // A null control, or one that is not a number box, gives null here and is ignored.
    auto* box = dynamic_cast<Controls::NumericSliderBox*>(control);
    if (!box || !m_editor)
        return;
    const float value = box->GetValue();
    switch (box->UserId) {
    case Width:
        m_editor->brushWidth = value;
        break;
    case Strength:
        m_editor->brushStrength = value;
        break;
    case Force:
        m_editor->brushForce = value;
        break;
    default:
        break;
    }
}

void ForceGridEditorController::OnMouseMoved(unsigned, unsigned)
{
    if (!m_editor || !m_readOut)
        return;
    char text[64];
    // A hovered force of 0.25 reads " = 0.250". The largest float fits as well: 3 characters of
    // prefix, a sign, 39 digits, the point and 3 decimals make 47, plus the terminator.
    std::snprintf(text, sizeof text, " = %.3f", double(m_editor->hoverForce));
    m_readOut->SetText(text, true);
}

} // namespace Widgets::Controllers
