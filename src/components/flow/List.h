#pragma once

#include "componentsystem/ComponentClass.h"
#include "components/ui/LocalizedLabel.h"
#include "componentsystem/ComponentRef.h"
#include "base/Symbol.h"
#include "platform/window/InputCodes.h"
#include "math/Types.h"

#include <string>
#include <vector>

namespace KRN {

class List;
class RenderBase2D;

namespace Actions {
class ActionBase;
}

// One entry of a List: its id, its looks while highlighted and selected and,
// as a slider, a row of text values taken from its label's text (split at
// commas). Reacts to the events the list sends on its node.
class ListOption : public Component {
    KRN_COMPONENT(ListOption, Component, 0)
public:
    struct Def : Component::Def {
        int32_t id = -1;
        Color4f highlightColor{1.0f, 1.0f, 1.0f, 1.0f};
        Color4f selectedColor{1.0f, 1.0f, 1.0f, 1.0f};
        bool isSlider = false;
        bool wrap = false;
        int32_t sliderValue = 0;
    };

    static void declareProperties(ComponentProperties<ListOption>& p);
    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;

    // Steps the slider to value, with the option's events and arrow nudge.
    void setSliderValue(int32_t value);
    // Sets the value (wrapped or clamped) without events; returns it.
    int32_t selectSliderValue(int32_t value);
    // Reads the values from the label's text again and selects the first.
    void retrieveSliderOptions();
    // Places and colours the arrows for the current value.
    void adaptSlider();
    // Starts the action unless the option is disabled, busy or its list
    // holds a selection (the action is then deleted).
    void runAction(Actions::ActionBase* action);

    int32_t id() const { return m_id; }
    bool isSlider() const { return m_isSlider; }
    int32_t sliderValue() const { return m_sliderValue; }
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool busy() const { return m_busy; }
    const std::vector<std::string>& values() const { return m_values; }
    LocalizedLabel* label() const { return m_label.get(); }
    RenderBase2D* renderer() const;
    List* list() const;
    const Color4f& originalColor() const { return m_originalColor; }
    Color4f highlightColor{1.0f, 1.0f, 1.0f, 1.0f};
    Color4f selectedColor{1.0f, 1.0f, 1.0f, 1.0f};

private:
    friend class List;
    void subscribe();
    void hideArrows();
    void plainLook();
    void onSelected(void*);
    void onDeSelected(void*) { plainLook(); }
    void onHighlighted(void*);
    void onDeHighlighted(void*) { plainLook(); }
    void onDisable(void*);
    void onFadeIn2(void*) { plainLook(); }
    void onFadeOut(void*);
    void onLeft(void*) { setSliderValue(m_sliderValue - 1); }
    void onRight(void*) { setSliderValue(m_sliderValue + 1); }
    void onActionComplete(void*) {}
    void nudge(Node* arrow, V2f offset);
    void fadeArrow(Node* arrow, bool usable);

    int32_t m_id = -1;
    bool m_isSlider = false;
    bool m_wrap = false;
    int32_t m_sliderValue = 0;
    bool m_enabled = true;
    bool m_busy = false;
    float m_fadeDuration = 0.2f;
    Color4f m_originalColor{1.0f, 1.0f, 1.0f, 1.0f};
    PoolHandle m_renderer;
    ComponentRef<LocalizedLabel> m_label;
    PoolHandle m_list;
    PoolHandle m_leftArrow;
    PoolHandle m_rightArrow;
    std::vector<std::string> m_values;
};

// A menu made of the ListOptions below its parent node: one option
// highlighted, at most one selected, driven by keys, pad buttons, sticks and
// the pointer on real time, laid out in a row or a column. Reports by node
// events on the root of its hierarchy.
//
// The pointer, while the list takes input: a press on an option highlights
// it, and its release on the same option selects it as Return does; a press
// on the highlighted slider option's arrow ("left", "right") steps its
// slider as the Left and Right keys do.
class List : public Component {
    KRN_COMPONENT(List, Component, UpdateStage::FrameAnimate)
public:
    static constexpr u32 AnyPlayer = 4294967295u;

    struct Def : Component::Def {
        Symbol pressedEvent = FixedSymbolize("pressed");
        Symbol releasedEvent = FixedSymbolize("released");
        Symbol selectedEvent = FixedSymbolize("selected");
        Symbol unselectedEvent = FixedSymbolize("unselected");
        u32 playerID = AnyPlayer;
        u32 notches = 3;
        V2f padding{0.0f, 0.0f};
        V2f offset{0.0f, 0.0f};
        bool closeOnSelected = false;
        bool selectionStays = false;
        bool autolayout = true;
        bool selectable = true;
        bool horizontal = true;
        bool wrap = false;
    };

    static void declareProperties(ComponentProperties<List>& p);
    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;
    void update(UpdateStage::Enum stage);

    // Highlights the option with this id as a move from the current one.
    void activateNotch(int32_t id) { setNotch(id - activeNotch); }
    void setNotch(int32_t delta);
    // The first option with the highlighted id, or null.
    ListOption* getActiveNotch() const;
    void selectNode(Node* node);
    bool canSelect() const;
    void selectNotch();
    void unselectNotch();
    void setLocked(float seconds);
    // Steps the highlighted option's slider by delta.
    void setSliderValue(int32_t delta);
    int32_t selectSliderValue(int32_t value);
    // The highlighted option's slider value (-1 without such an option).
    int32_t sliderValue() const;
    void processStick(V2f v);
    // The input handlers on or off.
    void connectInput();
    void disconnectInput();

    std::vector<ListOption*> options() const;
    bool hasSelection() const { return m_hasSelection; }
    int32_t selectedNotch() const { return m_selectedNotch; }
    bool locked() const { return m_locked; }
    bool inputConnected() const { return m_inputConnected; }
    float repeatTimer() const { return m_repeatTimer; }

    int32_t activeNotch = 0;
    Symbol pressedEvent, releasedEvent, selectedEvent, unselectedEvent;
    u32 playerID = AnyPlayer;
    u32 notches = 3;
    V2f padding{0.0f, 0.0f};
    V2f offset{0.0f, 0.0f};
    bool closeOnSelected = false;
    bool selectionStays = false;
    bool autolayout = true;
    bool selectable = true;
    bool horizontal = true;
    bool wrap = false;

private:
    void collectOptions();
    void layout();
    void subscribe();
    void emitOnRoot(Symbol event, void* payload);
    void onKeyDown(Key::Code code, bool, bool, bool);
    void onPadPressed(unsigned pad, Joy::Button button);
    void onPadReleased(unsigned pad, Joy::Button button);
    void onPointerDown(unsigned x, unsigned y, Mouse::Button);
    void onPointerUp(unsigned x, unsigned y, Mouse::Button);
    // The option under the pointer (null for none) and, on a slider's
    // arrow, the step it gives (-1 or 1; 0 elsewhere).
    ListOption* optionAt(unsigned x, unsigned y, int32_t* arrowStep) const;
    bool takesInput() const;
    void onFinished(void*) { m_locked = false; }
    void onActivate(void*);
    void onDeactivate(void*);
    void onSelect(void* payload) { selectNode(static_cast<Node*>(payload)); }
    float throttleInterval() const;

    std::vector<ComponentRef<ListOption>> m_options;
    int32_t m_selectedNotch = -1;
    int32_t m_highlightPayload = 0;
    bool m_hasSelection = false;
    bool m_locked = false;
    bool m_inputConnected = false;
    float m_repeatTimer = 0.0f;
    V2f m_pending{0.0f, 0.0f};
    bool m_hasPending = false;
    // The option a pointer press landed on, -1 for none.
    int32_t m_pressedOption = -1;
};

} // namespace KRN
