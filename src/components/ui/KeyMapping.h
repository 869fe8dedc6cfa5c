#pragma once

#include "base/Symbol.h"
#include "componentsystem/ComponentClass.h"
#include "platform/window/InputCodes.h"

#include <vector>

namespace KRN {

// Declares a named input mapping of one player in data: the key, mouse
// button, pad button and pad axis that press it, and optionally that this
// node receives a mapping's pressed and released events or that a bool
// property follows its held state. The mapping manager does the input work.
class KeyMapping : public Component {
    KRN_COMPONENT(KeyMapping, Component, 0)
public:
    struct Def : Component::Def {
        Mouse::Button mouseButton = Mouse::None;
        Joy::Button joyButton = Joy::None;
        Joy::Axis joyAxis = Joy::AxisNone;
        Key::Code key = Key::NONE;
        Symbol event;
        Symbol path;
        Symbol mapping;
        int32_t inputID = 0;
    };

    static void declareProperties(ComponentProperties<KeyMapping>& p);
    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;
    // True registers the declaration again, false removes it.
    void setActive(bool active) override;

    // Registers the declaration (from init stage Created on).
    void updateMapping();
    // Removes the mapping of the current name and player.
    void removeMapping();

    void setMouseButton(Mouse::Button button) { change([&] { m_mouseButton = button; }); }
    void setJoyButton(Joy::Button button) { change([&] { m_joyButton = button; }); }
    void setJoyAxis(Joy::Axis axis) { change([&] { m_joyAxis = axis; }); }
    void setKey(Key::Code key) { change([&] { m_key = key; }); }
    void setEvent(Symbol event) { change([&] { m_event = event; }); }
    void setPath(Symbol path) { change([&] { m_path = path; }); }
    void setMapping(Symbol mapping) { change([&] { m_mapping = mapping; }); }

    Mouse::Button mouseButton() const { return m_mouseButton; }
    Joy::Button joyButton() const { return m_joyButton; }
    Joy::Axis joyAxis() const { return m_joyAxis; }
    Key::Code key() const { return m_key; }
    Symbol event() const { return m_event; }
    Symbol path() const { return m_path; }
    Symbol mapping() const { return m_mapping; }
    int32_t inputID = 0;

private:
    template <class F>
    void change(F store)
    {
        removeMapping();
        store();
        updateMapping();
    }

    Mouse::Button m_mouseButton = Mouse::None;
    Joy::Button m_joyButton = Joy::None;
    Joy::Axis m_joyAxis = Joy::AxisNone;
    Key::Code m_key = Key::NONE;
    Symbol m_event;
    Symbol m_path;
    Symbol m_mapping;
    // Event registrations made (event name, player), dropped at de-initialisation.
    std::vector<std::pair<Symbol, int32_t>> m_eventsMapped;
};

} // namespace KRN
