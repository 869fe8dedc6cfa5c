#pragma once

#include "core/stateMachine/State.h"
#include "memory/ObjectPool.h"

#include <functional>
#include <string>

namespace KRN {
class List;
class Node;
} // namespace KRN

namespace KorrinGames {

// A state of a level's menu machine that shows one menu panel: the panel
// slides in from below on entry and its list takes input 0.3 s later; on
// exit the list lets go and the panel slides out. A pointer beside the
// highlighted entry follows the highlight. Everything runs on real time, so
// menus play while the game is paused.
//
// A panel: the node named like the state, its child "knobgroup", and below
// that "list" (with the panel's List) and "pointer".
class MenuState : public KRN::State {
public:
    explicit MenuState(const char* mainNodeName) : MenuState(mainNodeName, mainNodeName) {}
    // A state named stateName showing the panel mainNodeName (none when empty).
    MenuState(const char* stateName, const char* mainNodeName);
    ~MenuState() override;

    void onEnter() override;
    void onExit() override;

    virtual void createWidgets();
    virtual void removeWidgets();
    virtual void fadeInNode(KRN::Node* node);
    virtual void fadeOutNode(KRN::Node* node);
    // Sends "activate" (payload: the state) on the panel, or as a global event without one.
    virtual void activate();

    void setMainNode(const char* name, bool instant);
    void movePointerX(float x);
    void movePointerY(float y);
    // The loading overlay ("loadingScreen") fully visible.
    static void showOverlay();
    // The pop-up bar rises with the text, stays `duration` seconds and sinks.
    static void showPopUp(const char* text, float duration);

    KRN::Node* mainNode() const;
    KRN::Node* pointer() const;
    // The panel's list ("knobgroup.list"), or null.
    KRN::List* list() const;
    bool instant() const { return m_instant; }
    KRN::Symbol mainNodeName() const { return m_mainNodeName; }

    // The duration of every menu animation: the input throttle interval
    // minus 0.05 s once a menu has opened.
    static inline float animationDuration = 0.3f;

protected:
    // The menus' shared parts: "selected" and "highlighted" on the panel.
    void connectPanel();
    void disconnectPanel();
    virtual void onSelected(void*) {}
    virtual void onHighlighted(void*) {}
    // Entry and exit of the menus that start at option 0 and end there.
    void enterWithFirstOption();
    void exitWithFirstOption();
    // The list's highlighted index (-1 without a list).
    int highlightedIndex() const;
    // Moves the pointer to the highlighted option's node (x or y).
    void followHighlight(bool horizontal);
    // The menu machine back to its previous or default state.
    void back();
    void close();
    static void setPaused(bool paused);

private:
    void handleSelected(void* payload) { onSelected(payload); }
    void handleHighlighted(void* payload) { onHighlighted(payload); }

    KRN::Symbol m_mainNodeName;
    KRN::PoolHandle m_mainNode;
    KRN::PoolHandle m_pointer;
    bool m_instant = false;
    KRN::PoolHandle m_pointerAction;
    KRN::PoolHandle m_activation;
    bool m_panelConnected = false;
};

// A menu of a vertical list that opens and closes on its first option, the
// pointer following the highlight: new game, quit, return and statistics.
class FirstOptionMenu : public MenuState {
public:
    using MenuState::MenuState;
    void onEnter() override { enterWithFirstOption(); }
    void onExit() override { exitWithFirstOption(); }

protected:
    void onHighlighted(void*) override { followHighlight(false); }
};

// Runs call in a task due at once: at the end of this frame, never inside
// the event handler that asks for it.
void scheduleNow(std::function<void()> call);

} // namespace KorrinGames
