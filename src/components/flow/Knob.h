#pragma once

#include "base/Symbol.h"
#include "componentsystem/ComponentClass.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"
#include "platform/window/InputCodes.h"

#include <vector>

namespace KRN {

class Knob;
class RenderBase2D;

namespace Actions {
class FiniteTimeAction;
class Queue;
} // namespace Actions

// One entry of a Knob: its id (0 at the top of the ring, then clockwise)
// and its looks, animated one after another on game time while it is
// enabled and its knob holds no selection.
class KnobOption : public Component {
    KRN_COMPONENT(KnobOption, Component, 0)
public:
    struct Def : Component::Def {
        int32_t id = -1;
    };

    static void declareProperties(ComponentProperties<KnobOption>& p);
    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;

    void setEnabled(bool enabled);
    // Appends the action to the option's animations, or deletes it when the
    // option is disabled or its knob holds a selection.
    void runAction(Actions::FiniteTimeAction* action);

    int32_t id() const { return m_id; }
    bool enabled() const { return m_enabled; }
    V2f homePosition() const { return m_homePosition; }
    void setHomePosition(V2f position) { m_homePosition = position; }
    RenderBase2D* renderer() const;
    Knob* knob() const;

private:
    void subscribe();
    void setColour(const Color4f& colour);
    // The renderer's colour fades to the target, eased out at the rate.
    Actions::FiniteTimeAction* fadeTo(const Color4f& colour, float duration, float rate) const;
    void moveTo(V2f target);
    void fadeAway(const Color4f& colour);
    void onSelected(void*);
    void onDeSelected(void*);
    void onHighlighted(void*);
    void onDeHighlighted(void*);
    void onDisable(void*) { fadeAway(Color4f(0.3f, 0.3f, 0.3f, 1.0f)); }
    void onFadeIn(void*);
    void onFadeOut(void*) { fadeAway(Color4f(0.0f, 0.0f, 0.0f, 0.0f)); }
    void onMoveToCenter(void*) { moveTo(V2f(0.0f, 0.0f)); }
    void onMoveBack(void*) { moveTo(m_homePosition); }
    void onActionComplete(void*) {}

    int32_t m_id = -1;
    bool m_enabled = true;
    V2f m_homePosition{0.0f, 0.0f};
    PoolHandle m_renderer;
    PoolHandle m_knob;
    // The running queue of animations; a new one is run once it ran out.
    Actions::Queue* m_queue = nullptr;
    PoolHandle m_queueHandle;
};

// A radial menu one player drives with a pad: the KnobOptions below the
// menu node (the knob node's parent) sit on a ring, the knob's node (the
// pointer) turns towards the left stick or the d-pad at most 10.8 rad/s of
// game time, the option nearest to it is highlighted, Cross selects it and
// Circle takes a staying selection back. Reports by node events on the root.
class Knob : public Component {
    KRN_COMPONENT(Knob, Component, UpdateStage::FrameAnimate)
public:
    static constexpr u32 AnyPlayer = 4294967295u;
    static constexpr float TurnSpeed = 10.8f; // radians per second of game time

    struct Def : Component::Def {
        Symbol pressedEvent = FixedSymbolize("pressed");
        Symbol releasedEvent = FixedSymbolize("released");
        Symbol selectedEvent = FixedSymbolize("selected");
        Symbol unselectedEvent = FixedSymbolize("unselected");
        u32 playerID = AnyPlayer;
        u32 notches = 3;
        float padding = 20.0f;
        bool closeOnSelected = false;
        bool selectionStays = false;
    };

    static void declareProperties(ComponentProperties<Knob>& p);
    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;
    void update(UpdateStage::Enum stage);

    // The pointer's step for the frame: the stick (or the d-pad) and the
    // frame's game time.
    void turn(V2f stick, V2f dpad, float dt);

    void selectNotch();
    void unselectNotch();
    bool canSelect() const;
    void setLocked(float seconds);
    // The id nearest to the angle (0 up, counter-clockwise); the lowest id
    // wins a tie. Highlights it when it is new.
    int32_t getClosestNotch(float angle);
    void layoutOptions();
    void animateKnobSelection();
    void fadeIn(void*);
    void fadeOut(void*);
    void onGamepadButtonPressed(unsigned pad, Joy::Button button);
    void onGamepadButtonReleased(unsigned pad, Joy::Button button);

    std::vector<KnobOption*> options() const;
    int32_t activeNotch() const { return m_activeNotch; }
    int32_t selectedNotch() const { return m_selectedNotch; }
    bool hasSelection() const { return m_hasSelection; }
    bool locked() const { return m_locked; }
    float ringSize() const { return m_ringSize; }
    Node* menuNode() const;
    Node* ringNode() const;
    RenderBase2D* renderer() const;

    Symbol pressedEvent, releasedEvent, selectedEvent, unselectedEvent;
    u32 playerID = AnyPlayer;
    u32 notches = 3;
    float padding = 20.0f;
    bool closeOnSelected = false;
    bool selectionStays = false;

private:
    void collectOptions();
    void emitOnRoot(Symbol event, void* payload);
    void emitOn(Node* node, const char* event, void* payload);
    void run(Actions::FiniteTimeAction* action);
    void scaleTo(Node* node, float size, float duration);
    Node* labelNode() const;
    void onFinished(void*) { m_locked = false; }
    void onFadeIn(void* payload) { fadeIn(payload); }

    std::vector<PoolHandle> m_options;
    PoolHandle m_renderer;
    PoolHandle m_ring;
    int32_t m_activeNotch = -1;
    int32_t m_selectedNotch = -1;
    bool m_hasSelection = false;
    bool m_locked = false;
    bool m_connected = false;
    float m_ringSize = 0.0f;
};

} // namespace KRN
