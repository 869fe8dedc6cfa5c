#pragma once

#include <string>
#include <vector>

// Named callbacks of the gamepad library: the global dispatcher (device
// attached and removed) and one per device (buttons and axes).
class EventDispatcher {
public:
    // Called with the dispatcher's owner, the event name, the event data and
    // the context given at registration; returns whether it handled the event.
    using Callback = bool (*)(void* sender, const char* eventID, void* eventData, void* context);

    explicit EventDispatcher(void* owner) : m_owner(owner) {}

    void registerForEvent(const char* eventID, Callback callback, void* context);
    // Removes the first entry of that name and callback.
    void unregisterForEvent(const char* eventID, Callback callback);
    // Calls every callback registered for the name, over a snapshot of the
    // list so callbacks may register and unregister; true when any returned true.
    bool dispatchEvent(const char* eventID, void* eventData);
    void dispose();

    void* owner() const { return m_owner; }
    size_t size() const { return m_entries.size(); }

private:
    struct Entry {
        std::string eventID;
        Callback callback;
        void* context;
    };

    void* m_owner;
    std::vector<Entry> m_entries;
};
