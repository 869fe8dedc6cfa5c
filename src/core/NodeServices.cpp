#include "core/NodeServices.h"

#include "componentsystem/ComponentManager.h"

namespace KRN::NodeServices {

Spatial& spatial()
{
    static Spatial instance;
    return instance;
}

Renderer& renderer()
{
    static Renderer instance;
    return instance;
}

PhysicsBody& physicsBody()
{
    static PhysicsBody instance;
    return instance;
}

PhysicsWorld& physicsWorld()
{
    static PhysicsWorld instance;
    return instance;
}

InputMappings& inputMappings()
{
    static InputMappings instance;
    return instance;
}

void stepPhysics(float dt)
{
    if (physicsWorld().step)
        physicsWorld().step(dt);
}

PhysicsJoint& physicsJoint()
{
    static PhysicsJoint instance;
    return instance;
}

PathBaking& pathBaking()
{
    static PathBaking instance;
    return instance;
}

AnimationControl& animationControl()
{
    static AnimationControl instance;
    return instance;
}

SpriteAccess& spriteAccess()
{
    static SpriteAccess instance;
    return instance;
}

TriggerAccess& trigger()
{
    static TriggerAccess instance;
    return instance;
}

Cameras& cameras()
{
    static Cameras instance;
    return instance;
}

u32 typeOf(const char* className)
{
    return className ? ComponentManager::typeSafe(className) : ComponentInfo::Unregistered;
}

} // namespace KRN::NodeServices
