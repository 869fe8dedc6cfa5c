#pragma once

#include "base/Symbol.h"
#include "memory/ObjectPool.h"

namespace KRN {

class ActionManager;

namespace Actions {

// The static record of an action class: its name and an id the start-up
// registration hands out. Records are made by static initialisers, whose
// order across files is unspecified, so the registration numbers them in
// the order of their names: ids run from 1 in that order.
struct ActionClass {
    explicit ActionClass(const char* name);
    ActionClass(const ActionClass&) = delete;
    ActionClass& operator=(const ActionClass&) = delete;

    u32 id = u32(-1);
    FixedSymbol name;

    // The record of that class name, or null.
    static const ActionClass* find(const char* name);
    // Numbers every record made so far that has no id yet (start-up).
    static void preMain();
};

// In a class body: the class's record, `_class`.
#define KRN_ACTION_CLASS public: static ::KRN::Actions::ActionClass _class;
// In the class's source file.
#define KRN_REGISTER_ACTION(Class) ::KRN::Actions::ActionClass Class::_class(#Class);

// A timed action (a tween) or a one-shot. The action manager owns what it
// runs and advances it once per frame with the scaled game step (or, for
// real-time actions, the real frame time); a done action is retired and
// deleted at the end of that frame's update unless it is preserved.
//
// Finite actions (FiniteTimeAction) turn their elapsed time into a fraction t
// in [0, 1] and step with it; one-shots (Oneshot) fire their trigger once.
class ActionBase {
    KRN_ACTION_CLASS
public:
    ActionBase() = default;
    ActionBase(const ActionBase&) = delete;
    ActionBase& operator=(const ActionBase&) = delete;
    virtual ~ActionBase() = default;

    // Applies the fraction t of the action.
    virtual void step(float t) = 0;
    // Advances the action by dt seconds.
    virtual void update(float dt) = 0;
    virtual void undo() {}
    virtual bool isDone() const { return m_finished; }
    virtual void reverse() { m_reversed = !m_reversed; }
    virtual bool isReversed() const { return m_reversed; }
    virtual void start() {}
    virtual void stop() {}
    virtual void finish() { m_finished = true; }
    // Stops the action; its next update starts it again.
    virtual void reset()
    {
        stop();
        m_finished = false;
        m_notStarted = true;
    }
    virtual void preserve(bool preserved) { m_preserved = preserved; }
    virtual bool isPreserved() const { return m_preserved; }
    virtual bool hasBeenCalled() const { return !m_notStarted; }
    virtual float duration() const { return 0.0f; }
    // Logs depth tabs, then the name ("genericAction" for null) and the duration.
    virtual void print(unsigned depth, const char* name);

    PoolHandle handle() const { return m_handle; }
    bool realTime() const { return m_realTime; }
    void setRealTime(bool realTime) { m_realTime = realTime; }
    bool retired() const { return m_retired; }
    bool finished() const { return m_finished; }

protected:
    bool m_notStarted = true;
    bool m_preserved = false;
    bool m_reversed = false;
    bool m_finished = false;

private:
    friend class KRN::ActionManager;

    PoolHandle m_handle;
    bool m_retired = false;
    bool m_realTime = false;
};

// An action that lasts `duration` seconds.
class FiniteTimeAction : public ActionBase {
    KRN_ACTION_CLASS
public:
    explicit FiniteTimeAction(float duration = 0.0f) : m_duration(duration) {}

    // Starts on the first update; steps only while dt > 0, so a paused action
    // keeps its state. A duration of 0 (or below) steps with t = 1.
    void update(float dt) override;
    // Finishes once t reaches 1.
    void step(float t) override;
    void start() override;
    void stop() override { m_elapsed = m_duration; }
    // A zero duration is done only once it has stepped (time moved).
    bool isDone() const override { return m_finished || (m_duration > 0.0f && m_elapsed >= m_duration); }
    float duration() const override { return m_duration; }
    // Moves to elapsed time t (an earlier time only lowers elapsed).
    virtual void setElapsed(float t);
    virtual float elapsed() const { return m_elapsed; }

protected:
    float m_duration = 0.0f;
    float m_elapsed = 0.0f;
};

// An action that fires once, on its first update.
class Oneshot : public ActionBase {
    KRN_ACTION_CLASS
public:
    void update(float) override
    {
        if (!m_finished)
            step(1.0f);
    }
    void step(float) override
    {
        if (!m_finished)
            trigger();
        m_finished = true;
    }
    bool isDone() const override { return m_finished; }
    void start() override { m_finished = false; }
    void stop() override { m_finished = true; }
    void reverse() override {}
    void undo() override
    {
        reverse();
        trigger();
    }
    virtual void trigger() = 0;
};

} // namespace Actions
} // namespace KRN
