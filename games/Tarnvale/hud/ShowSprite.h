#pragma once

#include "componentsystem/ComponentClass.h"
#include "componentsystem/ComponentRef.h"
#include "components/rendering/SpriteRenderer.h"
#include "core/EventManager.h"

namespace KorrinGames {

// Shows one sprite of its node on one named event and hides it on another
// (names relative to the node). Naming a show event while active hides the
// sprite until that event comes; names loaded with the scene are subscribed
// before the sprite is bound, so a loaded sprite keeps its authored
// visibility until its first event. Inactive, it hides the sprite and hears
// nothing; activated again, it waits for its show event.
class ShowSprite : public KRN::Component {
    KRN_COMPONENT(ShowSprite, KRN::Component, 0)
public:
    struct Def : KRN::Component::Def {
        KRN::Symbol spriteName;
        KRN::Symbol showEventName;
        KRN::Symbol hideEventName;
    };

    static void declareProperties(KRN::ComponentProperties<ShowSprite>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;
    void setActive(bool active) override;

    void show(void* payload);
    void hide(void* payload);

    KRN::Symbol showEventName() const { return m_showEventName; }
    void setShowEventName(KRN::Symbol name);
    KRN::Symbol hideEventName() const { return m_hideEventName; }
    void setHideEventName(KRN::Symbol name);
    // The driven sprite while it lives, else null.
    KRN::SpriteRenderer* sprite() const { return m_sprite.get(); }

    // Empty: the node's first sprite.
    KRN::Symbol spriteName;

private:
    void setVisible(bool visible);
    void subscribeShow();
    void subscribeHide();

    KRN::Symbol m_showEventName;
    KRN::Symbol m_hideEventName;
    // Full names of the events subscribed; empty when none.
    KRN::EventHandle m_boundShow;
    KRN::EventHandle m_boundHide;
    KRN::ComponentRef<KRN::SpriteRenderer> m_sprite;
};

} // namespace KorrinGames
