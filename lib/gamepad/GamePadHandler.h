#pragma once

#include "gamepad/GamePadRemap.h"

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <map>

struct Gamepad_device;

namespace KRN {

// Connects physical gamepads to the eight logical pad slots of the input
// manager. A new device gets the first free slot; its physical button and
// axis numbers are translated into logical ones (Joy::Button, Joy::Axis)
// through the remap table of its product id. Button changes go to the
// listener (the input manager); axes are read when asked.
//
// Slots hold devices by id: the library's device list closes its gaps when a
// device goes, so positions in it are never used to find a slot's device.
class GamePadHandler {
public:
    static constexpr unsigned NumSlots = 8;
    static constexpr unsigned NoSlot = 0xffffffffu;
    static constexpr unsigned NoDevice = 0xffffffffu;
    static constexpr unsigned ButtonNone = 17;
    static constexpr unsigned LastButton = 16;
    static constexpr unsigned LastAxis = 42;
    static constexpr unsigned AxisTableSize = 44;
    static constexpr unsigned DetectionInterval = 30; // input updates
    static constexpr uint32_t SixaxisProductID = 616;

    // What the input manager takes from the handler.
    class Listener {
    public:
        virtual ~Listener() = default;
        // A button of the pad in `slot` changed; `button` is the logical
        // number (Joy::Button), ButtonNone for a physical button without one.
        virtual void gamepadButtonChanged(unsigned slot, unsigned button, bool down) = 0;
        // The pad in `slot` is gone. The slot is still taken during the call;
        // the listener announces it and frees it (unregisterInputID). A slot
        // the listener leaves taken is freed right after the call.
        virtual void gamepadUnplugged(unsigned slot) = 0;
        // The motion sensor of a Sixaxis pad, the mean of its last three samples.
        virtual void gamepadAcceleration(unsigned slot, const glm::vec3& value) = 0;
    };

    GamePadHandler() { m_slotToDevice.fill(NoDevice); }
    ~GamePadHandler();
    GamePadHandler(const GamePadHandler&) = delete;
    GamePadHandler& operator=(const GamePadHandler&) = delete;

    void setListener(Listener* listener) { m_listener = listener; }

    void init();
    // Starts device discovery (once): attach and removal callbacks, then the
    // library. The first detection follows on the 30th update.
    void check();
    // First in every input update: detection every 30th call, then the queued
    // button and axis events, then the Sixaxis motion sensors.
    void update();
    // One turn of the device run loop; the window's event pump calls it.
    // Matching and value callbacks only queue; a removal is handled at once.
    void pumpDevices();
    void shutdown();

    // Slots are registered once at start-up (at most eight) and stay
    // registered: freeing a slot does not lower the count, so unplugging and
    // replugging never runs out of slots.
    unsigned registerInputID();
    void unregisterInputID(unsigned slot);

    bool gamepadButton(unsigned slot, unsigned button) const;
    float gamepadAxis(unsigned slot, unsigned axis) const;
    bool gamepadConnected(unsigned slot) const;
    unsigned gamepadCount() const;
    unsigned gamepadType(unsigned slot) const;
    unsigned gamepadVendor(unsigned slot) const;
    void calibrate(unsigned slot);
    // The accelerometer of the pad in `slot` (zero for other slots).
    glm::vec3 accelerometer(unsigned slot) const;
    void startRumble(unsigned slot, float strength);
    void stopRumble(unsigned slot);
    void checkAllDevices();

    unsigned registeredSlots() const { return m_registeredSlots; }
    unsigned devicesAdded() const { return m_devicesAdded; }
    unsigned deviceOfSlot(unsigned slot) const { return slot < NumSlots ? m_slotToDevice[slot] : NoDevice; }
    unsigned slotOfDevice(unsigned deviceID) const;

private:
    struct AccelerometerRing {
        std::array<unsigned, 3> writeIndex{};
        std::array<std::array<float, 3>, 3> values{};
    };

    static bool onDeviceAttached(void* sender, const char* eventID, void* eventData, void* context);
    static bool onDeviceRemoved(void* sender, const char* eventID, void* eventData, void* context);
    static bool onButtonDown(void* sender, const char* eventID, void* eventData, void* context);
    static bool onButtonUp(void* sender, const char* eventID, void* eventData, void* context);

    void deviceAttached(Gamepad_device* device);
    void deviceRemoved(Gamepad_device* device);
    void buttonChanged(Gamepad_device* device, unsigned physical, bool down);
    Gamepad_device* deviceInSlot(unsigned slot) const;
    void disconnectCallbacks();

    Listener* m_listener = nullptr;
    std::array<GamePadRemap::ButtonTable, NumSlots> m_buttonTables{};
    std::array<std::array<uint32_t, AxisTableSize>, NumSlots> m_axisTables{};
    unsigned m_registeredSlots = 0;
    unsigned m_devicesAdded = 0;
    std::map<unsigned, unsigned> m_deviceToSlot;
    std::array<unsigned, NumSlots> m_slotToDevice{};
    unsigned m_detectionCountdown = 0;
    bool m_checked = false;
    std::array<AccelerometerRing, NumSlots> m_rings{};
};

} // namespace KRN
