/*
 * Limits the game cameras to one side of the node's pivot while its trigger is occupied. onEnter
 * builds a box, gives it to the cameras and remembers it in m_applied; onLeave compares each
 * camera's box with that copy to decide which ones to release. The director's camera is left out
 * both times.
 */
#include "components/logic/SnapCamera.h"

#include "core/EventManager.h"
#include "core/Node.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"

namespace KRN {

KRN_REGISTER_COMPONENT(SnapCamera)

namespace {

// Exact comparison is enough, as the box is handed over and remembered without any arithmetic in
// between.
bool snapSameBox(const AxisAlignedBox2<float>& a, const AxisAlignedBox2<float>& b)
{
    return a.min == b.min && a.max == b.max;
}

} // namespace

void SnapCamera::declareProperties(ComponentProperties<SnapCamera>& p)
{
    p.field<GeometryEnum>("alignment", &SnapCamera::m_alignment, &Def::alignment);
}

AxisAlignedBox2<float> SnapCamera::noLimit()
{
    // The largest finite floats both ways, so an untouched side of the box holds no camera back.
    return AxisAlignedBox2<float>{{-3.4028235e38f, -3.4028235e38f}, {3.4028235e38f, 3.4028235e38f}};
}

void SnapCamera::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_applied = noLimit();
    } else if (stage == InitStage::SceneLoaded && owner()) {
        // The default events of an unnamed Trigger on the node.
        EventManager* events = the<EventManager>();
        if (Event* e = events->getEvent(owner(), "onEnter")) {
            e->connectMethod<SnapCamera, &SnapCamera::onEnter>(this);
            events->addSubscriber(this, e);
        }
        if (Event* e = events->getEvent(owner(), "onExit")) {
            e->connectMethod<SnapCamera, &SnapCamera::onLeave>(this);
            events->addSubscriber(this, e);
        }
    }
}

void SnapCamera::setConstraints(const AxisAlignedBox2<float>& box)
{
    if (!Singleton<RenderManager>::exists())
        return;
    RenderManager* renders = the<RenderManager>();
    for (const auto& [name, camera] : renders->cameras())
        if (camera.get() != renders->directorsCam())
            camera->setConstraints(box);
}

void SnapCamera::onEnter(void*)
{
    AxisAlignedBox2<float> box = noLimit();
    Node* node = owner();
    // Only one x bound is narrowed and y stays free. With the pivot at x = 10, Right allows x from
    // 10 upwards and Left allows x up to 10.
    if (node && m_alignment == Right)
        box.min.x = node->pivotWorldPosition().x;
    else if (node && m_alignment == Left)
        box.max.x = node->pivotWorldPosition().x;
    setConstraints(box);
    m_applied = box;
}

void SnapCamera::onLeave(void*)
{
    if (!Singleton<RenderManager>::exists())
        return;
    RenderManager* renders = the<RenderManager>();
    // A camera that has been given a different box since, for example by another SnapCamera, keeps
    // it; only those still holding this one's box are released.
    for (const auto& [name, camera] : renders->cameras())
        if (camera.get() != renders->directorsCam() && snapSameBox(camera->constraints(), m_applied))
            camera->setConstraints(noLimit());
}

} // namespace KRN
