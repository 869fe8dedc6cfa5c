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
// The device as HID-like elements: absolute axes in code order (a d-pad hat
// is its own two axes, ABS_HAT0X then ABS_HAT0Y), then buttons in code order.
// Cookies are (event type << 16) | code.
DeviceDescription evdevDescribe(const EvdevCapabilities& caps);
inline constexpr uint32_t evdevCookie(uint16_t type, uint16_t code) { return (uint32_t(type) << 16) | code; }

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
    };

    void watchFolder();
    bool folderChanged();
    void scan();
    // Reads what the device has queued; false when it is gone.
    bool readEvents(Device& device);
    void handleEvent(Device& device, const input_event& event);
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
