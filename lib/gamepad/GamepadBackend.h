#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the gamepad library needs from the operating system's device layer:
// devices with HID-like elements (axes, hat switches, buttons, each with its
// logical range) and their values. On Linux it is evdev; tests feed recorded
// devices and values through a backend of their own.
namespace Gamepad {

inline constexpr unsigned NoDevice = 0xffffffffu;

enum class ElementKind { Axis, Hat, Button };

struct Element {
    ElementKind kind = ElementKind::Axis;
    // The backend's name for the element, unique within its device.
    uint32_t cookie = 0;
    int32_t logicalMin = 0;
    int32_t logicalMax = 0;
    // The element's value when the device is matched, when the backend knows
    // it; otherwise the state starts at the logical minimum.
    bool hasValue = false;
    int32_t value = 0;
};

struct DeviceDescription {
    std::string name; // empty: "[Unknown]"
    uint32_t vendorID = 0;
    uint32_t productID = 0;
    // In element order; the library keeps axes and buttons in that order.
    std::vector<Element> elements;
};

// The library's side, called by the backend only from within open and poll.
class BackendSink {
public:
    virtual ~BackendSink() = default;
    // The id the library gave the device, or NoDevice when it does not take it.
    virtual unsigned deviceMatched(const DeviceDescription& description) = 0;
    virtual void deviceRemoved(unsigned deviceID) = 0;
    // timestamp: seconds.
    virtual void valueAvailable(unsigned deviceID, uint32_t cookie, int32_t value, double timestamp) = 0;
};

class Backend {
public:
    virtual ~Backend() = default;
    // Starts watching for devices; the devices present are reported by the
    // first poll, not here.
    virtual bool open(BackendSink& sink) = 0;
    // One turn of the device run loop: reports matched and removed devices
    // and the values that arrived since the last turn.
    virtual void poll() = 0;
    // Lets go of every device without reporting removals.
    virtual void close() = 0;
};

} // namespace Gamepad
