#pragma once

#include "componentsystem/ComponentClass.h"

namespace KRN {
class Node;
}

namespace KorrinGames {

class CreatureBrain;
class Housing;

// A creature with a home: whenever its creature brain returns to routine (and,
// with "goHomeOnAccomplished", when it reaches accomplished) and after a stun
// that ends in one of those states, it points its "FlyToPosition" at the home
// node's pivot. The home is the node named "housingName" that carries a
// Housing; it is held by handle, so a destroyed home is no home.
//
// The flight home after a stun starts at the end of the frame: "exitStunned"
// also stops the FlyToPosition, and receivers run newest first, so the
// order of the components in the data must not decide which wins. Without
// a CreatureBrain the dweller says so once and never flies home.
//
// A flier's navigation lets go of it at its target at whatever speed it
// came: it may drift past a narrow perch and come down beside it. Landing
// ("enterIdleGround") farther from home than the navigation's
// "pointReachedDistance", it flies home again.
class Dweller : public KRN::Component {
    KRN_COMPONENT(Dweller, KRN::Component, 0)
public:
    struct Def : KRN::Component::Def {
        KRN::Symbol housingName;
        bool goHomeOnAccomplished = true;
    };

    static void declareProperties(KRN::ComponentProperties<Dweller>& p);
    // Created: the brain and the routine and stun subscriptions.
    // SceneLoaded: the home resolved again, then one goHome.
    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;

    KRN::Symbol housingName() const { return m_housingName; }
    // Resolves the home at once; no flight starts.
    void setHousingName(KRN::Symbol name);
    bool goHomeOnAccomplished() const { return m_goHomeOnAccomplished; }
    void setGoHomeOnAccomplished(bool on);

    void goHome(void* payload);
    // "exitStunned": goHome at the end of the frame.
    void goHomeLater(void* payload);
    // "enterIdleGround": goHome when the creature came down away from home.
    void goHomeIfLandedAway(void* payload);
    // The node of the resolved housing; null while none is resolved or it is gone.
    KRN::Node* housingNode() const;
    Housing* housing() const;

private:
    void resolveHousing();
    template <void (Dweller::*Handler)(void*)>
    void listen(const char* event);
    void goHomeNow() { goHome(nullptr); }

    bool m_goHomeOnAccomplished = true;
    KRN::Symbol m_housingName;
    KRN::PoolHandle m_housing;
    KRN::PoolHandle m_brain;
    KRN::PoolHandle m_homeTask;
};

} // namespace KorrinGames
