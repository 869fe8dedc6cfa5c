#pragma once

// A case's ears on node events, for the yards' cases and the levels' alike.
#include "core/EventManager.h"
#include "core/Node.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace KRN::Test {

// The names of the node events a case hears, in order, with their payloads;
// onHear sees each payload as it comes (valid only during its event).
struct YardEars {
    void listen(Node* node, std::initializer_list<const char*> names)
    {
        for (const char* name : names) {
            ears.push_back({this, name});
            Singleton<EventManager>::instance()->getEvent(node, name)->connectMethod<Ear, &Ear::hear>(&ears.back());
        }
    }
    void listen(Node* node, const char* name) { listen(node, {name}); }
    int count(const std::string& name) const { return int(std::count(heard.begin(), heard.end(), name)); }
    struct Ear {
        YardEars* owner;
        std::string name;
        void hear(void* payload)
        {
            if (owner->onHear)
                owner->onHear(name, payload);
            owner->heard.push_back(name);
            owner->payloads.push_back(payload);
        }
    };
    std::function<void(const std::string&, void*)> onHear;
    std::deque<Ear> ears;
    std::vector<std::string> heard;
    std::vector<void*> payloads;
};

} // namespace KRN::Test
