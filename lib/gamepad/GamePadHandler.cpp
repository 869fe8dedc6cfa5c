/*
 * Links the gamepad library's devices to logical slots and answers queries by slot. check() hooks
 * up the attach and removal callbacks and starts the library; update() then drives detection and
 * event delivery, which come back in through the static callbacks. m_slotToDevice and
 * m_deviceToSlot mirror each other and must change together. Slots have to be registered after
 * init(), which sets their count to zero, and before a device attaches, or it gets none.
 */
#include "gamepad/GamePadHandler.h"

#include "gamepad/Gamepad.h"
#include "platform/os/Logger.h"

namespace KRN {

namespace {
// Physical axes of the Sixaxis motion sensor, by logical axis AccX, AccY, AccXZ.
constexpr unsigned AccelerometerAxes[3] = {38, 40, 42};
} // namespace

GamePadHandler::~GamePadHandler() { disconnectCallbacks(); }

// Leaves m_checked and the listener alone, so callbacks that are already hooked up stay so. The
// zeroed remap tables are not read while a slot has no device.
void GamePadHandler::init()
{
    m_buttonTables = {};
    m_axisTables = {};
    m_registeredSlots = 0;
    m_devicesAdded = 0;
    m_deviceToSlot.clear();
    m_slotToDevice.fill(NoDevice);
    m_detectionCountdown = 0;
    m_rings = {};
}

void GamePadHandler::check()
{
    if (m_checked)
        return;
    m_checked = true;
    m_detectionCountdown = DetectionInterval;
    EventDispatcher* dispatcher = Gamepad_eventDispatcher();
    dispatcher->registerForEvent(GAMEPAD_EVENT_DEVICE_ATTACHED, &GamePadHandler::onDeviceAttached, this);
    dispatcher->registerForEvent(GAMEPAD_EVENT_DEVICE_REMOVED, &GamePadHandler::onDeviceRemoved, this);
    Gamepad_init();
}

void GamePadHandler::update()
{
    // Counts 30 down to 0 and starts over, so detection runs on calls 30, 60 and so on. Before
    // check() the counter is 0, and the first test keeps it from wrapping.
    if (m_detectionCountdown > 0 && --m_detectionCountdown == 0) {
        Gamepad_detectDevices();
        m_detectionCountdown = DetectionInterval;
    }
    // Comes after detection: a device attached just above has its button callbacks by now, so
    // presses queued before its attachment still reach the listener.
    Gamepad_processEvents();

    for (unsigned slot = 0; slot < NumSlots; ++slot) {
        Gamepad_device* device = deviceInSlot(slot);
        if (!device || device->productID != SixaxisProductID)
            continue;
        AccelerometerRing& ring = m_rings[slot];
        for (unsigned axis = 0; axis < 3; ++axis) {
            // A Sixaxis pad that lists fewer axes than the sensor numbers need, say 30, yields 0
            // here instead of a read past its states.
            uint32_t physical = m_axisTables[slot][AccelerometerAxes[axis]];
            float raw = physical < device->numAxes ? device->axisStates[physical] : 0.0f;
            ring.values[axis][ring.writeIndex[axis]] = raw;
            ring.writeIndex[axis] = (ring.writeIndex[axis] + 1) % 3;
        }
        if (m_listener)
            m_listener->gamepadAcceleration(slot, accelerometer(slot));
    }
}

void GamePadHandler::pumpDevices() { Gamepad_pumpEvents(); }

void GamePadHandler::shutdown()
{
    m_rings = {};
    // The library outlives the handler: it must not call back into it.
    disconnectCallbacks();
    // Cleared only after disconnectCallbacks(), which does nothing once the flag is false. From
    // here check() can start discovery again, and the destructor has nothing left to disconnect.
    m_checked = false;
    m_detectionCountdown = 0;
}

void GamePadHandler::disconnectCallbacks()
{
    if (!m_checked)
        return;
    EventDispatcher* dispatcher = Gamepad_eventDispatcher();
    dispatcher->unregisterForEvent(GAMEPAD_EVENT_DEVICE_ATTACHED, &GamePadHandler::onDeviceAttached);
    dispatcher->unregisterForEvent(GAMEPAD_EVENT_DEVICE_REMOVED, &GamePadHandler::onDeviceRemoved);
    // Covers devices without a slot as well, since deviceAttached() registers the button callbacks
    // on them too.
    for (unsigned i = 0; i < Gamepad_numDevices(); ++i) {
        Gamepad_device* device = Gamepad_deviceAtIndex(i);
        device->eventDispatcher->unregisterForEvent(GAMEPAD_EVENT_BUTTON_DOWN, &GamePadHandler::onButtonDown);
        device->eventDispatcher->unregisterForEvent(GAMEPAD_EVENT_BUTTON_UP, &GamePadHandler::onButtonUp);
    }
}

// Returns the count after the call, not an index: the first call opens slot 0 and returns 1. From
// the ninth call on it stays 8.
unsigned GamePadHandler::registerInputID()
{
    if (m_registeredSlots < NumSlots)
        ++m_registeredSlots;
    return m_registeredSlots;
}

void GamePadHandler::unregisterInputID(unsigned slot)
{
    if (slot >= NumSlots)
        return;
    unsigned device = m_slotToDevice[slot];
    if (device != NoDevice)
        m_deviceToSlot.erase(device);
    m_slotToDevice[slot] = NoDevice;
}

unsigned GamePadHandler::slotOfDevice(unsigned deviceID) const
{
    auto it = m_deviceToSlot.find(deviceID);
    return it == m_deviceToSlot.end() ? NoSlot : it->second;
}

Gamepad_device* GamePadHandler::deviceInSlot(unsigned slot) const
{
    if (slot >= NumSlots || m_slotToDevice[slot] == NoDevice)
        return nullptr;
    return Gamepad_deviceWithID(m_slotToDevice[slot]);
}

bool GamePadHandler::gamepadButton(unsigned slot, unsigned button) const
{
    if (button > LastButton)
        return false;
    Gamepad_device* device = deviceInSlot(slot);
    if (!device)
        return false;
    uint32_t physical = m_buttonTables[slot][button];
    // NoButton is 22, which would be a real button on a pad with more than 22 of them, so the size
    // check alone is not enough.
    if (physical == GamePadRemap::NoButton || physical >= device->numButtons)
        return false;
    return device->buttonStates[physical];
}

float GamePadHandler::gamepadAxis(unsigned slot, unsigned axis) const
{
    if (axis > LastAxis)
        return 0.0f;
    Gamepad_device* device = deviceInSlot(slot);
    if (!device)
        return 0.0f;
    uint32_t physical = m_axisTables[slot][axis];
    if (physical >= GamePadRemap::NoAxis || physical >= device->numAxes)
        return 0.0f;
    return device->axisStates[physical];
}

bool GamePadHandler::gamepadConnected(unsigned slot) const { return deviceInSlot(slot) != nullptr; }

unsigned GamePadHandler::gamepadCount() const { return Gamepad_numDevices(); }

unsigned GamePadHandler::gamepadType(unsigned slot) const
{
    Gamepad_device* device = deviceInSlot(slot);
    return device ? device->productID : 0;
}

unsigned GamePadHandler::gamepadVendor(unsigned slot) const
{
    Gamepad_device* device = deviceInSlot(slot);
    return device ? device->vendorID : 0;
}

void GamePadHandler::calibrate(unsigned slot)
{
    (void)slot;
    KRN_LOG("Calibration not yet implemented for this platform!");
}

glm::vec3 GamePadHandler::accelerometer(unsigned slot) const
{
    if (slot >= NumSlots)
        return glm::vec3(0.0f);
    const AccelerometerRing& ring = m_rings[slot];
    // Samples not yet taken count as 0: after a first reading of 0.6 the mean is 0.2, and it
    // reaches 0.6 only after three such readings.
    glm::vec3 mean;
    for (unsigned axis = 0; axis < 3; ++axis)
        mean[axis] = (ring.values[axis][0] + ring.values[axis][1] + ring.values[axis][2]) / 3.0f;
    return mean;
}

// Rumble and stick calibration are not available on this platform.
void GamePadHandler::startRumble(unsigned, float) {}
void GamePadHandler::stopRumble(unsigned) {}
void GamePadHandler::checkAllDevices() {}

void GamePadHandler::deviceAttached(Gamepad_device* device)
{
    unsigned slot = NoSlot;
    for (unsigned s = 0; s < m_registeredSlots; ++s) {
        if (m_slotToDevice[s] == NoDevice) {
            slot = s;
            break;
        }
    }
    if (slot != NoSlot) {
        ++m_devicesAdded;
        m_deviceToSlot[device->deviceID] = slot;
        m_slotToDevice[slot] = device->deviceID;
        KRN_LOG("***********************************");
        KRN_LOG("* Controller connected with id %u:", device->deviceID);
        KRN_LOG("* Device Name: %s", device->description.c_str());
        KRN_LOG("* Vendor ID: %i (0x%X)", int(device->vendorID), device->vendorID);
        KRN_LOG("* Product ID: %i (0x%X)", int(device->productID), device->productID);
        KRN_LOG("* %u Buttons | %u Axes", device->numButtons, device->numAxes);
        KRN_LOG("***********************************");
        m_buttonTables[slot] = GamePadRemap::buttonsFor(device->productID);
        const GamePadRemap::AxisTable& axes = GamePadRemap::axesFor(device->productID);
        // The slot's table has 44 entries, the remap table 43: filling first leaves the last one
        // at NoAxis.
        m_axisTables[slot].fill(GamePadRemap::NoAxis);
        for (unsigned i = 0; i < GamePadRemap::NumAxes; ++i)
            m_axisTables[slot][i] = axes[i];
    }
    // Done even when no slot was free; buttonChanged() then finds no slot for the device and drops
    // the event.
    device->eventDispatcher->registerForEvent(GAMEPAD_EVENT_BUTTON_DOWN, &GamePadHandler::onButtonDown, this);
    device->eventDispatcher->registerForEvent(GAMEPAD_EVENT_BUTTON_UP, &GamePadHandler::onButtonUp, this);
}

void GamePadHandler::deviceRemoved(Gamepad_device* device)
{
    unsigned slot = slotOfDevice(device->deviceID);
    if (slot == NoSlot)
        return;
    if (m_listener)
        m_listener->gamepadUnplugged(slot);
    // The listener may have freed the slot already, and then it holds NoDevice. The comparison
    // also keeps a slot that has passed to another device from being freed.
    if (m_slotToDevice[slot] == device->deviceID)
        unregisterInputID(slot);
    m_deviceToSlot.erase(device->deviceID);
}

void GamePadHandler::buttonChanged(Gamepad_device* device, unsigned physical, bool down)
{
    unsigned slot = slotOfDevice(device->deviceID);
    if (slot == NoSlot)
        return;
    // The highest logical number wins where a table maps one physical button twice.
    unsigned logical = ButtonNone;
    for (unsigned i = GamePadRemap::NumButtons; i-- > 0;) {
        // On a Saitek Jess pad physical button 5 stands at logical 5 and 8, so 8 is reported.
        // Physical button 22 equals NoButton, but entry 17 is NoButton in all the tables and is
        // met first, which gives ButtonNone.
        if (m_buttonTables[slot][i] == physical) {
            logical = i;
            break;
        }
    }
    if (m_listener)
        m_listener->gamepadButtonChanged(slot, logical, down);
}

bool GamePadHandler::onDeviceAttached(void*, const char*, void* eventData, void* context)
{
    static_cast<GamePadHandler*>(context)->deviceAttached(static_cast<Gamepad_device*>(eventData));
    return true;
}

bool GamePadHandler::onDeviceRemoved(void*, const char*, void* eventData, void* context)
{
    static_cast<GamePadHandler*>(context)->deviceRemoved(static_cast<Gamepad_device*>(eventData));
    return true;
}

// The event lives on the stack of Gamepad_processEvents(), so nothing may keep a pointer to it
// after the callback returns.
bool GamePadHandler::onButtonDown(void*, const char*, void* eventData, void* context)
{
    auto* event = static_cast<Gamepad_buttonEvent*>(eventData);
    static_cast<GamePadHandler*>(context)->buttonChanged(event->device, event->buttonID, true);
    return true;
}

bool GamePadHandler::onButtonUp(void*, const char*, void* eventData, void* context)
{
    auto* event = static_cast<Gamepad_buttonEvent*>(eventData);
    static_cast<GamePadHandler*>(context)->buttonChanged(event->device, event->buttonID, false);
    return true;
}

} // namespace KRN
