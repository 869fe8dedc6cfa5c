#pragma once

#include "components/ai/Brain.h"
#include "componentsystem/ComponentRef.h"
#include "core/Node.h"
#include "core/stateMachine/Condition.h"
#include "core/stateMachine/Transition.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace KorrinGames {

// A call condition on a sibling component held by handle: a component
// removed meanwhile is never called, and the condition no longer holds.
// `Call` takes the component by const reference (an argument it needs is
// copied into it when the row is built).
template <class C, class Call>
class MammalBrainCall : public KRN::Condition {
public:
    MammalBrainCall(const C* component, Call call, bool expected)
        : m_component(const_cast<C*>(component)), m_call(std::move(call)), m_expected(expected)
    {
    }
    bool evaluate() override
    {
        const C* c = m_component.get();
        return c && m_call(*c) == m_expected;
    }

private:
    KRN::ComponentRef<C> m_component;
    Call m_call;
    bool m_expected;
};

template <class C, class Call>
KRN::Condition* mammalBrainCall(const C* component, Call call, bool expected)
{
    return new MammalBrainCall<C, Call>(component, std::move(call), expected);
}

// The species rows of a mammal brain, with what the node lacks collected
// for one notice about the brain once wire() is done.
class MammalBrainWiring {
public:
    explicit MammalBrainWiring(KRN::Node* node) : m_node(node) {}

    // A bool property of the node's first component of that class (or a
    // derived one, with that component name when given). A missing one
    // stays in as a condition that never holds; it is reported when `needed`.
    void read(KRN::PropertyTransition* t, const char* className, const char* property, bool expected,
              const char* componentName = nullptr, bool needed = true)
    {
        if (!t->addProperty(className, componentName, property, expected, m_node) && needed)
            lack(componentName ? std::string(className) + " \"" + componentName + "\"" : std::string(className));
    }
    void lack(const std::string& what)
    {
        if (std::find(m_missing.begin(), m_missing.end(), what) == m_missing.end())
            m_missing.push_back(what);
    }
    // The node's component of that class (or a derived one) with that name.
    template <class T>
    T* named(const char* componentName) const
    {
        return m_node ? static_cast<T*>(m_node->getComponentByType(T::_info.type, true, KRN::Symbolize(componentName)))
                      : nullptr;
    }
    // The node's component of exactly that class (with that name when given).
    template <class T>
    T* exact(const char* componentName = nullptr) const
    {
        const KRN::Symbol name = componentName ? KRN::Symbolize(componentName) : KRN::EmptySymbol;
        return m_node ? static_cast<T*>(m_node->getComponentByType(T::_info.type, false, name)) : nullptr;
    }

    // One warning naming everything missing, the first time only.
    void report(const KRN::Component* brain, bool* reported) const
    {
        if (m_missing.empty() || *reported)
            return;
        *reported = true;
        std::string text;
        for (const std::string& m : m_missing)
            text += (text.empty() ? "" : ", ") + m;
        KRN::Brain::report(brain, "no " + text + " to read: the rows on them are left out or never fire");
    }

private:
    KRN::Node* m_node;
    std::vector<std::string> m_missing;
};

} // namespace KorrinGames
