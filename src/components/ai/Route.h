#pragma once

#include "math/Types.h"

#include <list>

namespace KRN {

// Routes (coarse points between way points) and paths (fine points of one
// leg) are doubly linked lists of points. A point is dropped by clearing its
// flag, never removed; every walk skips inactive points.
struct Route {
    struct Point {
        V2f position{0.0f, 0.0f}; // world units
        bool active = true;
        i32 kind = 0; // 0 for every point the AI framework makes
    };
    using List = std::list<Point>;
    using Iterator = List::iterator;

    // The next active point after it (the list's end for none; from the end it stays there).
    static Iterator nextActive(List& list, Iterator it)
    {
        if (it == list.end())
            return it;
        for (++it; it != list.end(); ++it)
            if (it->active)
                return it;
        return it;
    }
    // The nearest active point before it; the first point when none is.
    static Iterator previousActive(List& list, Iterator it)
    {
        while (it != list.begin()) {
            --it;
            if (it->active)
                return it;
        }
        return list.begin();
    }
};

} // namespace KRN
