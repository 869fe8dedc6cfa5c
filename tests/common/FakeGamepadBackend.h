#pragma once

#include "gamepad/EvdevBackend.h"
#include "gamepad/GamepadBackend.h"

#include <map>
#include <string>
#include <vector>

// A device backend fed by the test: plugging, unplugging and values are
// recorded and delivered, in order, on the next poll, as the operating
// system's callbacks would be during the event pump.
class FakeGamepadBackend : public Gamepad::Backend {
public:
    bool open(Gamepad::BackendSink& sink) override;
    void poll() override;
    void close() override;

    void plug(const std::string& pad, const Gamepad::DeviceDescription& description);
    void unplug(const std::string& pad);
    void value(const std::string& pad, uint32_t cookie, int32_t value, double time = 0.0);

    // Hands a new fake backend to the (shut down) gamepad library and returns it.
    static FakeGamepadBackend* install();

    // The library's id of the pad, NoDevice before it is matched or when refused.
    unsigned idOf(const std::string& pad) const;
    bool opened() const { return m_sink != nullptr; }

private:
    struct Action {
        enum Kind { Plug, Unplug, Value } kind;
        std::string pad;
        Gamepad::DeviceDescription description;
        uint32_t cookie = 0;
        int32_t value = 0;
        double time = 0.0;
    };

    Gamepad::BackendSink* m_sink = nullptr;
    std::vector<Action> m_pending;
    std::map<std::string, unsigned> m_ids;
};

// Recorded devices: element cookies are the axis number for axes and
// ButtonCookie plus the button number for buttons.
namespace Recorded {

inline constexpr uint32_t ButtonCookie = 1000;
inline constexpr uint32_t HatCookie = 2000;

// A pad of that product with `axes` 16-bit sticks at rest and `buttons` buttons.
Gamepad::DeviceDescription pad(uint32_t productID, unsigned buttons, unsigned axes, uint32_t vendorID = 0x45e);
// A Sixaxis: 17 buttons, 48 axes of 0 to 255 including the motion sensor (38, 40, 42).
Gamepad::DeviceDescription sixaxis();
// An Xbox 360 pad as Linux evdev (xpad) reports it: its capabilities and
// the description made from them.
Gamepad::EvdevCapabilities xpadCapabilities();
Gamepad::DeviceDescription xbox360Evdev();

} // namespace Recorded
