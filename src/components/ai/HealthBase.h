#pragma once

#include "componentsystem/ComponentClass.h"

namespace KRN {

// The engine's view of a health component. The brain is the engine-side
// reader of health; the game's health component derives from this and
// answers the three queries. No pool, no properties and no Def of its own.
class HealthBase : public Component {
    KRN_ABSTRACT_COMPONENT(HealthBase, Component)
public:
    // Health at or below the critical share of the maximum.
    virtual bool critical() const = 0;
    // Health below the low share of the maximum.
    virtual bool low() const = 0;
    virtual bool alive() const = 0;
};

} // namespace KRN
