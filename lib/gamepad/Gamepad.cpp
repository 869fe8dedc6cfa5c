/*
 * Keeps the list of connected devices and turns what a backend reports into events for registered
 * callbacks. Reports arrive at the Library sink: a value changes the device's state at once and
 * queues an event, a new device is queued for attachment, and a removal is dispatched on the spot.
 * Gamepad_pumpEvents() makes the backend report, Gamepad_detectDevices() sends the queued
 * attachments and Gamepad_processEvents() the queued input. They share one Library object without
 * locking, so they belong on one thread.
 */
#include "gamepad/Gamepad.h"

#include "gamepad/EvdevBackend.h"
#include "gamepad/GamepadBackend.h"

#include <algorithm>
#include <unordered_map>

namespace Gamepad {

// The position of an entry in DevicePrivate::axes is the axis number, the same as in axisStates. A
// hat takes two entries in a row with the same cookie and range.
struct AxisElement {
    uint32_t cookie;
    int32_t logicalMin;
    int32_t logicalMax;
    bool isHat;
    bool isHatSecondAxis;
};

struct ElementRef {
    bool isButton;
    unsigned index; // first axis of a hat
};

// Leads from the cookie a value arrives with to the element's state. A hat's cookie gives its x
// axis; y is the next index.
struct DevicePrivate {
    std::vector<AxisElement> axes;
    std::vector<uint32_t> buttonCookies;
    std::unordered_map<uint32_t, ElementRef> byCookie;
};

} // namespace Gamepad

Gamepad_device::Gamepad_device() = default;
Gamepad_device::~Gamepad_device() = default;

namespace {

using namespace Gamepad;

// A button or axis event waiting for Gamepad_processEvents. The device is
// held by id and looked up at dispatch, so a device that went meanwhile is
// never touched.
struct QueuedInput {
    unsigned deviceID;
    const char* eventID;
    double timestamp;
    unsigned number;
    float value;
    bool down;
};

class Library : public BackendSink {
public:
    std::unique_ptr<Backend> backend;
    bool running = false;
    std::vector<std::unique_ptr<Gamepad_device>> devices;
    std::unique_ptr<EventDispatcher> globalDispatcher;
    std::vector<unsigned> attachQueue;
    std::vector<QueuedInput> inputQueue;
    // Never reset: ids are not reused within a process.
    unsigned nextDeviceID = 0;

    // The pointer holds until the device is removed, even when the list grows, since the list owns
    // devices through pointers. Null for an id that has gone.
    Gamepad_device* find(unsigned id)
    {
        for (auto& device : devices)
            if (device->deviceID == id)
                return device.get();
        return nullptr;
    }

    // Made on first use, so callbacks can be registered before Gamepad_init(). dispose() drops it
    // together with its callbacks.
    EventDispatcher* dispatcher()
    {
        if (!globalDispatcher)
            globalDispatcher = std::make_unique<EventDispatcher>(nullptr);
        return globalDispatcher.get();
    }

    unsigned deviceMatched(const DeviceDescription& description) override
    {
        if (description.vendorID == 0 && description.productID == 0)
            return NoDevice;
        auto device = std::make_unique<Gamepad_device>();
        device->deviceID = nextDeviceID++;
        device->description = description.name.empty() ? "[Unknown]" : description.name;
        device->vendorID = description.vendorID;
        device->productID = description.productID;
        device->eventDispatcher = std::make_unique<EventDispatcher>(device.get());
        device->privateData = std::make_unique<DevicePrivate>();
        DevicePrivate& data = *device->privateData;

        // Numbers follow the order of the elements, per kind: axis, hat, axis, button become axis
        // 0, axes 1 and 2, axis 3 and button 0.
        for (const Element& element : description.elements) {
            if (data.byCookie.count(element.cookie))
                continue; // one element per cookie
            if (element.kind == ElementKind::Button) {
                data.byCookie[element.cookie] = {true, static_cast<unsigned>(data.buttonCookies.size())};
                data.buttonCookies.push_back(element.cookie);
                device->buttonStates.push_back(element.hasValue && element.value != 0);
                continue;
            }
            unsigned index = static_cast<unsigned>(data.axes.size());
            data.byCookie[element.cookie] = {false, index};
            bool hat = element.kind == ElementKind::Hat;
            data.axes.push_back({element.cookie, element.logicalMin, element.logicalMax, hat, false});
            if (hat) {
                data.axes.push_back({element.cookie, element.logicalMin, element.logicalMax, true, true});
                int x = 0, y = 0;
                if (element.hasValue)
                    Gamepad_hatToAxes(element.value, element.logicalMin, element.logicalMax, x, y);
                device->axisStates.push_back(static_cast<float>(x));
                device->axisStates.push_back(static_cast<float>(y));
            } else {
                // Without a known value the axis starts at its minimum, which scales to -1. A
                // current value outside the declared range widens it: 300 on a 0 to 255 axis makes
                // the maximum 300 and the state 1.
                int32_t start = element.hasValue ? element.value : element.logicalMin;
                AxisElement& axis = data.axes.back();
                axis.logicalMin = std::min(axis.logicalMin, start);
                axis.logicalMax = std::max(axis.logicalMax, start);
                device->axisStates.push_back(Gamepad_scaleAxis(start, axis.logicalMin, axis.logicalMax));
            }
        }
        device->numAxes = static_cast<unsigned>(device->axisStates.size());
        device->numButtons = static_cast<unsigned>(device->buttonStates.size());

        // Read before the move, which leaves device null.
        unsigned id = device->deviceID;
        devices.push_back(std::move(device));
        attachQueue.push_back(id);
        return id;
    }

    void deviceRemoved(unsigned deviceID) override
    {
        Gamepad_device* device = find(deviceID);
        if (!device)
            return;
        // Sent while the device is still listed, so callbacks can look it up by id. It goes out
        // even if the attachment was still waiting; dropping the id from attachQueue then keeps it
        // from being attached later.
        dispatcher()->dispatchEvent(GAMEPAD_EVENT_DEVICE_REMOVED, device);
        attachQueue.erase(std::remove(attachQueue.begin(), attachQueue.end(), deviceID), attachQueue.end());
        inputQueue.erase(std::remove_if(inputQueue.begin(), inputQueue.end(),
                                        [deviceID](const QueuedInput& e) { return e.deviceID == deviceID; }),
                         inputQueue.end());
        // The dispatch may have changed the list: look the device up again.
        devices.erase(std::remove_if(devices.begin(), devices.end(),
                                     [deviceID](const auto& d) { return d->deviceID == deviceID; }),
                      devices.end());
    }

    void valueAvailable(unsigned deviceID, uint32_t cookie, int32_t value, double timestamp) override
    {
        Gamepad_device* device = find(deviceID);
        if (!device)
            return;
        DevicePrivate& data = *device->privateData;
        auto found = data.byCookie.find(cookie);
        if (found == data.byCookie.end())
            return;
        const ElementRef& ref = found->second;
        if (ref.isButton) {
            bool down = value != 0;
            device->buttonStates[ref.index] = down;
            // A press and release between two Gamepad_processEvents() calls leave the state up,
            // yet both events are delivered.
            inputQueue.push_back({deviceID, down ? GAMEPAD_EVENT_BUTTON_DOWN : GAMEPAD_EVENT_BUTTON_UP, timestamp,
                                  ref.index, 0.0f, down});
            return;
        }
        AxisElement& axis = data.axes[ref.index];
        if (axis.isHat) {
            int x = 0, y = 0;
            Gamepad_hatToAxes(value, axis.logicalMin, axis.logicalMax, x, y);
            const int values[2] = {x, y};
            for (unsigned i = 0; i < 2; ++i) {
                float v = static_cast<float>(values[i]);
                // From up to up-right only x changes, so one event is queued, not two.
                if (device->axisStates[ref.index + i] == v)
                    continue;
                device->axisStates[ref.index + i] = v;
                inputQueue.push_back({deviceID, GAMEPAD_EVENT_AXIS_MOVED, timestamp, ref.index + i, v, false});
            }
            return;
        }
        // Devices may report beyond their declared range: widen it.
        axis.logicalMin = std::min(axis.logicalMin, value);
        // The range never shrinks: after a 300 on a 0 to 255 axis, 255 scales to 0.7 instead of 1.
        axis.logicalMax = std::max(axis.logicalMax, value);
        float v = Gamepad_scaleAxis(value, axis.logicalMin, axis.logicalMax);
        device->axisStates[ref.index] = v;
        inputQueue.push_back({deviceID, GAMEPAD_EVENT_AXIS_MOVED, timestamp, ref.index, v, false});
    }

    void dispose()
    {
        // Closed first, while devices and queues still exist. The backend object stays, so a later
        // Gamepad_init() opens it again.
        if (backend && running)
            backend->close();
        running = false;
        attachQueue.clear();
        inputQueue.clear();
        devices.clear();
        globalDispatcher.reset();
    }
};

Library& library()
{
    static Library instance;
    return instance;
}

} // namespace

void Gamepad_setBackend(std::unique_ptr<Gamepad::Backend> backend)
{
    Library& lib = library();
    if (lib.running)
        return;
    lib.backend = std::move(backend);
}

void Gamepad_init()
{
    Library& lib = library();
    if (lib.running)
        return;
    if (!lib.backend)
        lib.backend = std::make_unique<Gamepad::EvdevBackend>();
    lib.running = true;
    lib.backend->open(lib);
}

void Gamepad_shutdown() { library().dispose(); }

bool Gamepad_initialised() { return library().running; }

void Gamepad_pumpEvents()
{
    Library& lib = library();
    if (lib.running && lib.backend)
        lib.backend->poll();
}

void Gamepad_detectDevices()
{
    Library& lib = library();
    std::vector<unsigned> queue;
    // An attachment queued during a callback lands in the fresh queue and waits for the next call,
    // so the list being walked does not change.
    queue.swap(lib.attachQueue);
    for (unsigned id : queue)
        if (Gamepad_device* device = lib.find(id))
            lib.dispatcher()->dispatchEvent(GAMEPAD_EVENT_DEVICE_ATTACHED, device);
}

void Gamepad_processEvents()
{
    Library& lib = library();
    std::vector<QueuedInput> queue;
    queue.swap(lib.inputQueue);
    for (const QueuedInput& e : queue) {
        // Looked up per event, because a callback for an earlier one may have removed the device.
        Gamepad_device* device = lib.find(e.deviceID);
        if (!device)
            continue;
        if (e.eventID == GAMEPAD_EVENT_AXIS_MOVED) {
            Gamepad_axisEvent event{device, e.timestamp, e.number, e.value};
            device->eventDispatcher->dispatchEvent(e.eventID, &event);
        } else {
            Gamepad_buttonEvent event{device, e.timestamp, e.number, e.down};
            device->eventDispatcher->dispatchEvent(e.eventID, &event);
        }
    }
}

unsigned int Gamepad_numDevices() { return static_cast<unsigned>(library().devices.size()); }

Gamepad_device* Gamepad_deviceAtIndex(unsigned int index)
{
    Library& lib = library();
    return index < lib.devices.size() ? lib.devices[index].get() : nullptr;
}

Gamepad_device* Gamepad_deviceWithID(unsigned int deviceID) { return library().find(deviceID); }

EventDispatcher* Gamepad_eventDispatcher() { return library().dispatcher(); }

// With a range of 0 to 7, r is 8: value 1 (up-right) gives x 1, y -1; 2 (right) gives 1, 0; 5
// (down-left) gives -1, 1; and 8 stays 0, 0. Positive y points down. A four-way hat with 0 to 3
// works too: 2 (down) gives 0, 1.
void Gamepad_hatToAxes(int32_t value, int32_t logicalMin, int32_t logicalMax, int& x, int& y)
{
    x = y = 0;
    // Positions count clockwise from up; anything outside the range is the
    // hat's null state (centred).
    int64_t r = int64_t(logicalMax) - logicalMin + 1;
    int64_t v = int64_t(value) - logicalMin;
    if (r <= 0 || v < 0 || v >= r)
        return;
    if (v > 0 && v < r / 2)
        x = 1;
    else if (v > r / 2)
        x = -1;
    if (v > 3 * (r / 4) || v < r / 4)
        y = -1;
    else if (v > r / 4 && v < 3 * (r / 4))
        y = 1;
}

// Maps the range linearly to -1 to 1: with 0 to 255, 0 gives -1, 255 gives 1 and 128 about 0.004.
// An empty or reversed range gives 0, which also avoids dividing by zero.
float Gamepad_scaleAxis(int32_t value, int32_t logicalMin, int32_t logicalMax)
{
    if (logicalMax <= logicalMin)
        return 0.0f;
    // Taken in double because the span of a wide range does not fit int32_t.
    double span = double(logicalMax) - double(logicalMin);
    return static_cast<float>((double(value) - double(logicalMin)) / span * 2.0 - 1.0);
}
