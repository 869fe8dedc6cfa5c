#pragma once

#include "gamepad/GamepadBackend.h"

#include <linux/input.h>

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <map>
#include <vector>

namespace Gamepad {

// What evdev tells about one device node: its ids and name (EVIOCGID,
// EVIOCGNAME), the keys and absolute axes it has, the axes' ranges and the
// current state of both.
struct EvdevCapabilities {
    std::string name;
    uint16_t vendor = 0;
    uint16_t product = 0;
    std::bitset<KEY_CNT> keys;
    std::bitset<ABS_CNT> axes;
    std::array<input_absinfo, ABS_CNT> absInfo{};
    std::bitset<KEY_CNT> keyState;
};

// Joysticks and game pads: devices with a button of the joystick or gamepad
// block, as udev classifies them.
bool evdevIsGamepad(const EvdevCapabilities& caps);

// The order in which a device's axes and buttons are presented, as codes of
// the device (each entry an evdev code, or Gap for an element that never
// changes and only keeps the positions after it).
//
// The remap tables number physical elements the way the HID layer of the
// platform they were written for lists them. Generic HID pads keep that
// order under evdev (their codes follow the HID button numbers), so they are
// presented in code order, absolute axes first. Pads whose driver follows the
// kernel's gamepad convention (BTN_SOUTH and the rest) are laid out from it,
// so that each logical button and axis of their product's table lands on the
// element that carries it; a hat then becomes the four d-pad buttons where
// the table has d-pad buttons.
struct EvdevLayout {
    static constexpr uint16_t Gap = 0xffff;
    std::vector<uint16_t> axes;    // ABS_ codes
    std::vector<uint16_t> buttons; // KEY_/BTN_ codes; BTN_DPAD_* from the hat when hatButtons
    bool hatButtons = false;
};
EvdevLayout evdevLayout(const EvdevCapabilities& caps);

// The device as HID-like elements in the order of its layout. Cookies are
// (event type << 16) | code; gaps have a type no event has.
DeviceDescription evdevDescribe(const EvdevCapabilities& caps);
inline constexpr uint32_t evdevCookie(uint16_t type, uint16_t code) { return (uint32_t(type) << 16) | code; }
inline constexpr uint16_t EvdevGapType = EV_CNT;

// Gamepads through Linux evdev: the nodes "event*" of a device folder are
// scanned when the backend opens and again whenever the folder changes
// (inotify; every two seconds when it cannot watch), and each open device is
// read without blocking on every poll. A read that reports the device gone
// (or the end of its stream) is its removal.
class EvdevBackend : public Backend {
public:
    explicit EvdevBackend(std::string folder = "/dev/input");
    ~EvdevBackend() override;

    bool open(BackendSink& sink) override;
    void poll() override;
    void close() override;

    size_t openDeviceCount() const { return m_devices.size(); }
    const std::string& folder() const { return m_folder; }

protected:
    // Opens a device node for non-blocking reads; -1 on failure.
    virtual int openDevice(const std::string& path);
    // Fills caps from the node through the evdev ioctls; false when the node
    // is not an input device.
    virtual bool readCapabilities(int fd, EvdevCapabilities& caps);

private:
    struct Device {
        std::string path;
        int fd = -1;
        unsigned id = NoDevice;
        // Latest value per cookie, to report only changes after a resync.
        std::map<uint32_t, int32_t> values;
        bool dropping = false;
        // The hat is presented as the d-pad buttons.
        bool hatButtons = false;
    };

    void watchFolder();
    bool folderChanged();
    void scan();
    // Reads what the device has queued; false when it is gone.
    bool readEvents(Device& device);
    void handleEvent(Device& device, const input_event& event);
    // Reports a new value of an element when it changed.
    void report(Device& device, uint32_t cookie, int32_t value, double timestamp);
    // After the kernel dropped events: report every value that differs from
    // the last one reported.
    void resync(Device& device, double timestamp);

    std::string m_folder;
    BackendSink* m_sink = nullptr;
    int m_inotify = -1;
    bool m_scanPending = false;
    double m_nextScan = 0.0;
    std::vector<Device> m_devices;
};

} // namespace Gamepad
