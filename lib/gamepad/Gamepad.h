#pragma once

#include "gamepad/EventDispatcher.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A small gamepad library: it matches joysticks and game pads through a
// device backend (evdev on Linux), keeps one record per attached device with
// its latest axis and button states, and reports devices and input through
// event dispatchers. Everything runs on the main thread: the backend's
// callbacks run inside Gamepad_pumpEvents (called from the window's event
// pump) and only queue attach, button and axis events, which
// Gamepad_detectDevices and Gamepad_processEvents dispatch later. A removal
// is dispatched at once, inside the pump, and drops the device's queued events.

namespace Gamepad {
class Backend;
struct DevicePrivate;
} // namespace Gamepad

inline constexpr const char* GAMEPAD_EVENT_DEVICE_ATTACHED = "GAMEPAD_EVENT_DEVICE_ATTACHED";
inline constexpr const char* GAMEPAD_EVENT_DEVICE_REMOVED = "GAMEPAD_EVENT_DEVICE_REMOVED";
inline constexpr const char* GAMEPAD_EVENT_BUTTON_DOWN = "GAMEPAD_EVENT_BUTTON_DOWN";
inline constexpr const char* GAMEPAD_EVENT_BUTTON_UP = "GAMEPAD_EVENT_BUTTON_UP";
inline constexpr const char* GAMEPAD_EVENT_AXIS_MOVED = "GAMEPAD_EVENT_AXIS_MOVED";

struct Gamepad_device {
    Gamepad_device();
    ~Gamepad_device();
    Gamepad_device(const Gamepad_device&) = delete;
    Gamepad_device& operator=(const Gamepad_device&) = delete;

    // Sequential per process from 0, never reused.
    unsigned int deviceID = 0;
    std::string description;
    uint32_t vendorID = 0;
    uint32_t productID = 0;
    // A hat switch counts as two axes (x, then y).
    unsigned int numAxes = 0;
    unsigned int numButtons = 0;
    // Latest values: axes −1 to 1 (a hat's axes −1, 0 or 1), buttons held.
    std::vector<float> axisStates;
    std::vector<bool> buttonStates;
    std::unique_ptr<EventDispatcher> eventDispatcher;
    std::unique_ptr<Gamepad::DevicePrivate> privateData;
};

struct Gamepad_buttonEvent {
    Gamepad_device* device;
    double timestamp; // seconds
    unsigned int buttonID;
    bool down;
};

struct Gamepad_axisEvent {
    Gamepad_device* device;
    double timestamp; // seconds
    unsigned int axisID;
    float value;
};

// Hands the library the device backend; call before Gamepad_init (the
// default is evdev on /dev/input). Ignored while the library runs.
void Gamepad_setBackend(std::unique_ptr<Gamepad::Backend> backend);

// Starts device matching (once; again only after Gamepad_shutdown).
void Gamepad_init();
// Stops the backend, disposes every device and the global dispatcher.
void Gamepad_shutdown();
bool Gamepad_initialised();
// One turn of the device run loop: matching, removal and value callbacks.
void Gamepad_pumpEvents();
// Dispatches the queued attach events in order, then empties that queue.
void Gamepad_detectDevices();
// Dispatches the queued button and axis events in order, then empties that queue.
void Gamepad_processEvents();
unsigned int Gamepad_numDevices();
// The device at that position of the device list; null beyond its end.
// Positions move when a device before them goes: hold ids, not positions.
Gamepad_device* Gamepad_deviceAtIndex(unsigned int index);
// The attached device with that id, or null.
Gamepad_device* Gamepad_deviceWithID(unsigned int deviceID);
// The global dispatcher (device attached and removed), created on first use.
EventDispatcher* Gamepad_eventDispatcher();

// The axis value of a hat switch position: x and y each −1, 0 or 1 (y grows
// downwards), both 0 when the hat is centred (a value outside its range).
void Gamepad_hatToAxes(int32_t value, int32_t logicalMin, int32_t logicalMax, int& x, int& y);
// value scaled from the logical range to −1..1; 0 for an empty range.
float Gamepad_scaleAxis(int32_t value, int32_t logicalMin, int32_t logicalMax);
