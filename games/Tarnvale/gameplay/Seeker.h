#pragma once

#include "componentsystem/ComponentClass.h"
#include "memory/ObjectPool.h"

#include <set>
#include <vector>

namespace KorrinGames {

// A place lost objects are brought back to. While a node with a ready
// LostObject stays in the trigger named "trigger" (its stay event is
// switched on), the seeker takes it back once per level: it lists its
// unique identity in "foundObjects" (saved; with a save user, the objects
// listed are known as found again when the level loads), tells the node
// filters named "excludeFromNodefilter" on both nodes to leave the other
// alone, and sends "reunited" on its own node and then on the found one
// (payload: this).
//
// Found nodes are held by handle: a node gone is no longer found, and the
// next node in its slot is not taken for it. Without its trigger the seeker
// gives one notice and hears nothing; an entry with a level or path part
// longer than 511 characters is refused with one log line.
class Seeker : public KRN::Component {
    KRN_COMPONENT(Seeker, KRN::Component, 0)
public:
    struct Def : KRN::Component::Def {
        KRN::Symbol trigger;
        std::vector<KRN::Symbol> foundObjects; // "level*path*template"
        KRN::Symbol excludeFromNodefilter;
    };
    static constexpr size_t MaxPartLength = 511;

    static void declareProperties(KRN::ComponentProperties<Seeker>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;

    KRN::Symbol trigger() const { return m_trigger; }
    // Stores the name; from SceneLoaded on also listens to that trigger's
    // stay reports (an earlier trigger stays heard).
    void setTrigger(KRN::Symbol name);
    const std::vector<KRN::Symbol>& foundObjects() const { return m_foundObjects; }
    void onStay(void* node);
    // Found in this level and still there.
    bool isFound(const KRN::Node* node) const;

private:
    void listenToTrigger();
    void rebuildFound();

    KRN::Symbol m_trigger;
    std::vector<KRN::Symbol> m_foundObjects;
    KRN::Symbol m_excludeFromNodefilter;
    std::set<KRN::PoolHandle> m_found;
    bool m_loaded = false;
    bool m_noticed = false;
};

} // namespace KorrinGames
