#pragma once

#include "widgets/Controls/Base.h"
#include "widgets/Events.h"

namespace Widgets::Controls {

// A pointer to a control that someone else owns. It becomes null when that
// control is queued for deletion or deleted, however that happens.
template <class T>
class Watched : public Event::Handler {
public:
    Watched() = default;
    Watched(T* control) { Set(control); } // NOLINT: stands in for a plain pointer
    Watched& operator=(T* control)
    {
        Set(control);
        return *this;
    }

    T* Get() const { return m_control; }
    operator T*() const { return m_control; } // NOLINT: stands in for a plain pointer
    T* operator->() const { return m_control; }

private:
    void Set(T* control)
    {
        if (control == m_control)
            return;
        if (m_control)
            m_control->onDeleted.RemoveHandler(this);
        m_control = control;
        if (m_control)
            m_control->onDeleted.Add(this, &Watched::Gone);
    }
    void Gone(Base* control)
    {
        if (control != m_control)
            return;
        m_control->onDeleted.RemoveHandler(this);
        m_control = nullptr;
    }

    T* m_control = nullptr;
};

} // namespace Widgets::Controls
