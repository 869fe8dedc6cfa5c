/*
 * Keeps an editor marker sized and upright against its parent node. init() sets up the sprite and
 * subscribes to the toggle event; the handler passes the new state to setActive(), which checks
 * the editor's own state before it switches on. update() corrects the node first and then lets the
 * base class draw.
 */
#include "components/rendering/LinkPointRenderer.h"

#include "core/EditMode.h"
#include "core/EventManager.h"
#include "core/Node.h"

#include <algorithm>

namespace KRN {

KRN_REGISTER_COMPONENT(LinkPointRenderer)

void LinkPointRenderer::init(void* data, InitStage::Enum stage)
{
    SpriteRenderer::init(data, stage);
    if (stage == InitStage::DefApplied) {
        setTexture(Symbolize("linkPoint"));
        setSize(V2f(2.0f, 2.0f));
        setLayerZ(15.0f);
        setActive(false);
        setMaterial(Symbolize("textured"));
        EventManager* events = Singleton<EventManager>::instance();
        if (Event* e = events->getEvent(Symbolize("onEditorToggled"))) {
            e->connectMethod<LinkPointRenderer, &LinkPointRenderer::onEditorToggled>(this);
            events->addSubscriber(this, e);
        }
    }
}

void LinkPointRenderer::setActive(bool active)
{
    if (active && !the<EditMode>()->editorActive())
        return;
    SpriteRenderer::setActive(active);
}

void LinkPointRenderer::onEditorToggled(void* payload)
{
    if (payload)
        setActive(*static_cast<const bool*>(payload));
}

void LinkPointRenderer::update(UpdateStage::Enum stage)
{
    Node* node = owner();
    if (node && node->parent() && node->changed()) {
        Node* parent = node->parent();
        // A parent of size 10 by 4 gives a scale of 0.2 * 4 = 0.8. Without a spatial component on
        // the parent the marker keeps the scale it has.
        if (const Component* c = parent->getComponentByType(Spatial2d::_info.type, true)) {
            const V2f size = static_cast<const Spatial2d*>(c)->size();
            const float s = 0.2f * std::min(size.x, size.y);
            node->setScale(V2f(s, s));
        }
        // The opposite of the parent's world rotation, so that the two cancel out.
        node->setRotation(-parent->worldRotation());
        node->setDirty();
        node->setBoundingBoxDirty(true, true);
    }
    // Only the draw depends on the mode; the node is corrected above in either case.
    if (the<EditMode>()->mode() != Mode::Animation)
        SpriteRenderer::update(stage);
}

} // namespace KRN
