#pragma once

#include "base/Singleton.h"
#include "graphics/Animation.h"
#include "graphics/ResourceManager.h"

#include <string>

class TiXmlElement;

namespace KRN {

class SceneResourceSource;

// The keyframe animations by name, read from the "animation" elements of the
// resource files: inline animations with their keyframes, and bundles whose
// file ("animations/" bundle name ".xml") holds many sub-animations. A name
// that is not loaded yields "defaultAnimation".
//
// Sub-animations are registered under composite names (bundle, node,
// animator, last state, state and kind joined by points), are persistent and
// go only with their bundle. Every scene load that keeps an animation
// requested builds it anew, so holders of animation pointers fetch them
// again after a scene load.
class AnimationManager : public ResourceManager<Animation> {
public:
    // Sets the default name and registers the properties "reload" and
    // "torqueDampingFactor" of the class "AnimationManager".
    void init();

    // A new definition read from a definition element (attributes and one
    // keyframe per child element); null without an element.
    Animation::Def* createDefFromXml(const TiXmlElement* element) const;

    // A new animation from the definition, registered under the name; for a
    // bundle also its sub-animations, read from the bundle file of the
    // definition's scope. An animation of that name already loaded is
    // returned as it is.
    Animation* load(FixedSymbol name, const Animation::Def* def) override;
    // A sub-animation of the bundle, registered under its composite name. It
    // is not put into the bundle's index (the caller does). Null, with a log
    // line, when that name is taken: the first animation of a name stays.
    Animation* loadBundleAnimation(const Animation* bundle, const Animation::Def* def);
    // A bundle's sub-animations go first; a sub-animation leaves its bundle's index.
    iterator unload(FixedSymbol name) override;
    // Builds the animation anew from the definition (and its bundle file).
    void reconfigure(FixedSymbol name, const Animation::Def* def) override;

    // One "animation" element per loaded animation of the scope that belongs
    // to no state, by name; each bundle's file is written again from its index.
    void saveToXml(TiXmlElement* parent, FixedSymbol scope) const;
    // The attributes that differ from the definition defaults.
    void saveAnimationAttributesToXml(TiXmlElement* element, const Animation* animation) const;
    // One "keyframe" element per keyframe with what differs from the kind's default.
    void saveKreyframesToXml(TiXmlElement* element, const Animation* animation) const;

    // Reads the current level's resource files again for animations only.
    void reload();

    // How strongly the physics animators damp joint torque: one value for
    // all of them, kept here so the property needs no animator.
    float torqueDampingFactor() const { return sharedTorqueDamping; }
    void setTorqueDampingFactor(float factor) { sharedTorqueDamping = factor; }
    static inline float sharedTorqueDamping = 0.1f;

    // The scene loader: the scopes' animation folders and the reload. Without
    // one, every scope's folder is its resource folder (global or project).
    void setSceneSource(SceneResourceSource* source) { m_sceneSource = source; }
    SceneResourceSource* sceneSource() const { return m_sceneSource; }
    // The animation folder of a scope, ending in a slash.
    std::string animationFolder(FixedSymbol scope, bool packageFolder) const;

private:
    void loadBundle(Animation* bundle, const Animation::Def* def);
    void saveBundle(const Animation* bundle, FixedSymbol scope) const;

    SceneResourceSource* m_sceneSource = nullptr;
};

} // namespace KRN
