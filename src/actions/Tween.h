#pragma once

#include "actions/Action.h"

#include <utility>

namespace KRN::Actions {

// A straight run from one value to another: the value at fraction t is
// from + difference * t.
template <class V>
struct Span {
    V from{};
    V to{};
    V difference{};

    Span() = default;
    Span(V start, V target) : from(start), to(target), difference(target - start) {}

    void aim() { difference = to - from; }
    V at(float t) const { return from + difference * t; }
    // Runs the other way.
    void swapEnds()
    {
        std::swap(from, to);
        aim();
    }
};

// A finite action (Base, a FiniteTimeAction) that writes one value along a
// span: it aims at start, writes the value of each step after the completion
// check and runs the other way when reversed. Derived classes say where the
// value goes, and change the start when it is read or re-run at every update.
template <class V, class Base = FiniteTimeAction>
class Tween : public Base {
public:
    void start() override
    {
        Base::start();
        m_span.aim();
    }
    void step(float t) override
    {
        FiniteTimeAction::step(t);
        apply(m_span.at(t));
    }
    void reverse() override
    {
        ActionBase::reverse();
        m_span.swapEnds();
    }

    const Span<V>& span() const { return m_span; }

protected:
    // The base is built from the arguments after the two ends.
    template <class... A>
    Tween(V from, V to, A&&... base) : Base(std::forward<A>(base)...), m_span(from, to)
    {
    }
    virtual void apply(V value) = 0;

    Span<V> m_span;
};

} // namespace KRN::Actions
