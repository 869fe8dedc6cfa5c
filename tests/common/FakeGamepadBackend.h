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
// An Xbox 360 pad as Linux evdev (xpad) reports it.
Gamepad::EvdevCapabilities xpadCapabilities();
// Sony's pads under hid-sony: a Sixaxis (product 616, d-pad buttons, no hat)
// and a DualShock 4 (product 1476, a hat).
Gamepad::EvdevCapabilities sixaxisCapabilities();
Gamepad::EvdevCapabilities dualShock4Capabilities();
// A Logitech Rumblepad 2 under the generic HID driver: joystick buttons
// numbered as on the pad, two sticks and a hat.
Gamepad::EvdevCapabilities rumblepad2Capabilities();

} // namespace Recorded

// Device nodes are plain files in a folder; opening one hands the backend the
// read end of a pipe the test writes input events into (send), and the
// capabilities are recorded ones.
class PipedEvdevBackend : public Gamepad::EvdevBackend {
public:
    using EvdevBackend::EvdevBackend;
    ~PipedEvdevBackend() override;

    // A node of that name in the folder, a pad with these capabilities (or,
    // without, a node that is no input device).
    void addNode(const std::string& name, const Gamepad::EvdevCapabilities* caps);
    // One input event into the node's stream; false when it cannot be written.
    bool send(const std::string& node, uint16_t type, uint16_t code, int32_t value, long sec = 0, long usec = 0);

    std::map<std::string, Gamepad::EvdevCapabilities> recorded; // by node name
    std::map<std::string, int> writers;                          // by node name
    std::vector<std::string> opened;

protected:
    int openDevice(const std::string& path) override;
    bool readCapabilities(int fd, Gamepad::EvdevCapabilities& caps) override;

private:
    std::map<int, std::string> m_nodeOf;
};
