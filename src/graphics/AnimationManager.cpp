/*
 * Builds animations from XML definition elements, registers them by name, unloads them and writes
 * them back to XML. createDefFromXml turns an element into a definition; load makes the animation
 * and, for a bundle, goes through loadBundle, which reads the bundle's file and passes each child
 * through createDefFromXml and loadBundleAnimation. unload takes the sub-animations along, while
 * saveToXml and saveBundle write the format that the readers accept. Reading starts from default
 * values and writing leaves them out, so both sides depend on the same defaults.
 */
#include "graphics/AnimationManager.h"

#include "core/PropertyRegistrar.h"
#include "core/SceneResourceSource.h"
#include "graphics/ResourceFiles.h"
#include "platform/os/File.h"
#include "platform/os/Logger.h"
#include "platform/os/System.h"
#include "utils/StringUtils.h"
#include "utils/XmlUtils.h"

#include <tinyxml.h>

#include <cstring>
#include <memory>

namespace KRN {

namespace {

using Keyframe = Animation::Keyframe;

// The value is initialised before the read, so a text from which read stores nothing gives the
// type's zero value, not an undefined one.
template <typename T>
T valueOf(const char* text)
{
    T value{};
    StringUtils::read(text, ' ', value);
    return value;
}

// Tries the types from Transformation to Any against their typeLabel texts, so a new type must lie
// in that range to be found. A text that matches none of them gives Transformation.
Animation::Type typeFromLabel(const char* label)
{
    for (int32_t t = Animation::Transformation; t <= Animation::Any; ++t)
        if (!std::strcmp(label, Animation::typeLabel(Animation::Type(t))))
            return Animation::Type(t);
    return Animation::Transformation;
}

// The attributes of a keyframe element that the animation's kind reads.
Keyframe readKeyframe(const TiXmlElement& element, Animation::Type type)
{
    // Attributes missing from the element keep the type's default. writeKeyframe leaves out values
    // equal to that default, so changing a default changes what files already saved mean.
    Keyframe k = Animation::defaultKeyframeOf(type);
    for (const TiXmlAttribute* a = element.FirstAttribute(); a; a = a->Next()) {
        const char* name = a->Name();
        const char* value = a->Value();
        // The index belongs to every type, so it is taken before the switch, and continue skips
        // the type's own attributes.
        if (!std::strcmp(name, "index")) {
            k.index = valueOf<int32_t>(value);
            continue;
        }
        switch (type) {
        case Animation::Transformation:
            if (!std::strcmp(name, "position"))
                k.position = valueOf<V2f>(value);
            else if (!std::strcmp(name, "scale"))
                k.scale = valueOf<V2f>(value);
            else if (!std::strcmp(name, "shear"))
                k.shear = valueOf<V2f>(value);
            else if (!std::strcmp(name, "rotation"))
                k.rotation = valueOf<float>(value);
            break;
        // Any shares the attributes of Physics, here and in writeKeyframe. Both switches must use
        // the same attribute names, or a saved keyframe does not read back.
        case Animation::Physics:
        case Animation::Any:
            if (!std::strcmp(name, "target"))
                k.target = valueOf<float>(value);
            else if (!std::strcmp(name, "mtf"))
                k.maxTorqueFactor = valueOf<float>(value);
            else if (!std::strcmp(name, "mvf"))
                k.maxVelocityFactor = valueOf<float>(value);
            else if (!std::strcmp(name, "af"))
                k.accelerationFactor = valueOf<float>(value);
            break;
        case Animation::Sprite:
            if (!std::strcmp(name, "texture"))
                k.texture = FixedSymbolize(value);
            else if (!std::strcmp(name, "frame"))
                k.frame = valueOf<int16_t>(value);
            else if (!std::strcmp(name, "visible"))
                k.visible = valueOf<bool>(value);
            else if (!std::strcmp(name, "useKeyColor"))
                k.useBlendColor = valueOf<bool>(value);
            else if (!std::strcmp(name, "blendColor"))
                k.setBlendColor(valueOf<V4f>(value));
            break;
        case Animation::Property:
            if (!std::strcmp(name, "path"))
                k.propertyPath = FixedSymbolize(value);
            else if (!std::strcmp(name, "value"))
                k.propertyValue = FixedSymbolize(value);
            else if (!std::strcmp(name, "event"))
                k.event = Symbolize(value);
            break;
        }
    }
    return k;
}

// Writes the attribute as text when the value differs from the reference. An attribute left out
// stands for the default that the reader starts from.
template <typename T>
void setIfChanged(TiXmlElement& element, const char* attribute, const T& value, const T& reference)
{
    if (value != reference)
        element.SetAttribute(attribute, StringUtils::from(value).c_str());
}

void writeKeyframe(TiXmlElement& element, const Keyframe& k, Animation::Type type)
{
    // A recorded pose is saved in the digits it needs to play back the same.
    const StringUtils::ExactFloats exact;
    const Keyframe& d = Animation::defaultKeyframeOf(type);
    setIfChanged(element, "index", k.index, d.index);
    switch (type) {
    case Animation::Transformation:
        setIfChanged(element, "position", k.position, d.position);
        setIfChanged(element, "scale", k.scale, d.scale);
        setIfChanged(element, "rotation", k.rotation, d.rotation);
        setIfChanged(element, "shear", k.shear, d.shear);
        break;
    case Animation::Physics:
    case Animation::Any:
        setIfChanged(element, "target", k.target, d.target);
        setIfChanged(element, "mtf", k.maxTorqueFactor, d.maxTorqueFactor);
        setIfChanged(element, "mvf", k.maxVelocityFactor, d.maxVelocityFactor);
        setIfChanged(element, "af", k.accelerationFactor, d.accelerationFactor);
        break;
    case Animation::Sprite:
        // The texture is written whenever there is one, without a look at the default.
        if (!k.texture.empty())
            element.SetAttribute("texture", k.texture.c_str());
        setIfChanged(element, "frame", k.frame, d.frame);
        setIfChanged(element, "visible", k.visible, d.visible);
        setIfChanged(element, "useKeyColor", k.useBlendColor, d.useBlendColor);
        // The comparison uses the stored bytes, while the file gets the V4f that blendColor()
        // makes of them and that readKeyframe passes to setBlendColor.
        if (k.blendColorBytes != d.blendColorBytes)
            element.SetAttribute("blendColor", StringUtils::from(k.blendColor()).c_str());
        break;
    case Animation::Property:
        setIfChanged(element, "path", Symbol(k.propertyPath), Symbol(d.propertyPath));
        setIfChanged(element, "value", Symbol(k.propertyValue), Symbol(d.propertyValue));
        setIfChanged(element, "event", k.event, d.event);
        break;
    }
}

} // namespace

void AnimationManager::init()
{
    // Stands before the early return, so a repeated init sets the default name again although the
    // properties are not registered twice.
    setDefaultResourceName(FixedSymbolize("defaultAnimation"));
    // The property "reload" serves as the mark of an earlier init.
    if (Singleton<PropertyManager>::instance()->get("AnimationManager", "reload"))
        return;
    PropertyRegistrar<AnimationManager> p("AnimationManager");
    p.callback("reload", &AnimationManager::reload);
    p.rw("torqueDampingFactor", &AnimationManager::torqueDampingFactor, &AnimationManager::setTorqueDampingFactor,
         0.1f);
}

Animation::Def* AnimationManager::createDefFromXml(const TiXmlElement* element) const
{
    if (!element)
        return nullptr;
    // The caller owns the result; loadBundle holds it in a unique_ptr. The scope is not read from
    // the element, so def->scope keeps its default until a caller sets it, and loadBundle picks
    // the folder by it.
    auto* def = new Animation::Def;
    // Attributes first: the type decides how the keyframes read.
    for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        const char* name = a->Name();
        const char* value = a->Value();
        if (!std::strcmp(name, "frameRate"))
            def->frameRate = valueOf<float>(value);
        else if (!std::strcmp(name, "loopAt"))
            def->loopAt = valueOf<int32_t>(value);
        else if (!std::strcmp(name, "type"))
            def->type = typeFromLabel(value);
        else if (!std::strcmp(name, "state"))
            def->state = FixedSymbolize(value);
        else if (!std::strcmp(name, "lastState"))
            def->lastState = FixedSymbolize(value);
        else if (!std::strcmp(name, "nodeName"))
            def->nodeName = FixedSymbolize(value);
        else if (!std::strcmp(name, "animatorName"))
            def->animatorName = FixedSymbolize(value);
        else if (!std::strcmp(name, "bundle"))
            def->bundle = FixedSymbolize(value);
        else if (!std::strcmp(name, "childTransformationOffset"))
            def->childTransformationOffset = valueOf<V2f>(value);
    }
    // Each child element becomes a keyframe whatever its tag name is, in document order; nothing
    // here sorts them by index.
    for (const TiXmlElement* k = element->FirstChildElement(); k; k = k->NextSiblingElement())
        def->keyframes.push_back(readKeyframe(*k, def->type));
    return def;
}

Animation* AnimationManager::load(FixedSymbol name, const Animation::Def* def)
{
    if (Animation* loaded = getIfLoaded(name))
        return loaded;
    // Tested after the lookup: an animation already loaded is returned even when def is null.
    if (!def)
        return nullptr;
    auto* animation = new Animation;
    animation->setName(name);
    animation->fromDef(def);
    // The sub-animations come in while the bundle itself is not registered yet.
    // loadBundleAnimation therefore compares each composite name with the bundle's own name, which
    // getIfLoaded would not find here.
    if (!def->bundle.empty())
        loadBundle(animation, def);
    return registerResource(name, animation);
}

std::string AnimationManager::animationFolder(FixedSymbol scope, bool packageFolder) const
{
    // Not cached: shut-down frees every fixed name.
    const FixedSymbol kind = FixedSymbolize("animation");
    if (m_sceneSource)
        return m_sceneSource->resourcePath(scope, kind, packageFolder);
    // No scene loader yet: no package either, so both folders are the
    // application's resource folder of the scope.
    const bool global = scope.c_str() == std::string("global");
    // The test above compares characters, not pointers, because one side is a std::string. Both
    // paths get "animations/" appended directly, so they have to end in a slash themselves.
    const FixedSymbol base = global ? System::globalResourcePath() : System::projectResourcePath();
    return std::string(base.c_str()) + "animations/";
}

// Fills a bundle from its file: each child element becomes a definition, then a registered
// sub-animation, then an entry in the bundle's index or in its unindexed list. If the file can't
// be read or has no root element, the bundle stays without sub-animations.
void AnimationManager::loadBundle(Animation* bundle, const Animation::Def* def)
{
    // The bundle name comes from data: it may name a subfolder of the
    // animation folder, never leave it.
    const std::string file = std::string(def->bundle.c_str()) + ".xml";
    if (!ResourceFiles::staysInsideFolder(file.c_str())) {
        KRN_LOG("Animation %s: bundle name '%s' leaves its folder; no sub-animations", bundle->name().c_str(),
                def->bundle.c_str());
        return;
    }
    const std::string primary = animationFolder(def->scope, true) + file;
    const std::string fallback = animationFolder(def->scope, false) + file;
    // The package folder wins when the file exists there; otherwise path is the fallback, whether
    // that file exists or not.
    std::string path = File::exists(primary.c_str()) ? primary : fallback;

    TiXmlDocument document;
    bool read = ResourceFiles::loadDocument(document, path.c_str());
    // An empty bundle file is created when there is none. A file that exists but does not load is
    // left alone, so its content is not overwritten.
    if (!read && !File::exists(path.c_str())) {
        static const char empty[] = "<root />";
        path = fallback;
        // sizeof also counts the terminating zero, which must not reach the file: 9 - 1 = 8
        // characters are written.
        if (File::save(path.c_str(), empty, int(sizeof empty - 1)))
            read = ResourceFiles::loadDocument(document, path.c_str());
    }
    const TiXmlElement* root = read ? document.FirstChildElement() : nullptr;
    if (!root)
        return;

    const V2f offset = def->childTransformationOffset;
    const bool shift = offset.x * offset.x + offset.y * offset.y > 0.0f;
    for (const TiXmlElement* child = root->FirstChildElement(); child; child = child->NextSiblingElement()) {
        // The definition lives for one round of the loop; the unique_ptr frees it on the continue
        // below as well.
        std::unique_ptr<Animation::Def> subDef(createDefFromXml(child));
        Animation* sub = loadBundleAnimation(bundle, subDef.get());
        if (!sub)
            continue;
        // What the index does not take goes to the unindexed list. saveBundle walks both, so the
        // sub-animation is still written.
        if (!bundle->addToIndex(sub))
            bundle->addUnindexed(sub);
        // Parts directly below the rig's root move with the offset.
        const char* node = sub->nodeName().c_str();
        // "arm" is shifted, "arm.hand" and an empty node name are not. The offset goes into the
        // keyframes themselves, so saveBundle writes the moved positions, and
        // saveAnimationAttributesToXml does not write the offset.
        if (shift && sub->type() == Animation::Transformation && *node && !std::strchr(node, '.'))
            for (Keyframe& k : sub->keyframes())
                k.position += offset;
    }
}

Animation* AnimationManager::loadBundleAnimation(const Animation* bundle, const Animation::Def* def)
{
    if (!bundle || !def)
        return nullptr;
    // Bundle "bird", node "wing", last state "idle" and state "fly" give "bird.wing.idle.fly."
    // followed by the type's label. An empty node or animator is left out together with its point.
    // The states keep their points, so two empty states give "bird..." and the label.
    std::string name = bundle->bundle().c_str();
    if (!def->nodeName.empty())
        name.append(".").append(def->nodeName.c_str());
    if (!def->animatorName.empty())
        name.append(".").append(def->animatorName.c_str());
    name.append(".").append(def->lastState.c_str());
    name.append(".").append(def->state.c_str());
    name.append(".").append(Animation::typeLabel(def->type));

    const FixedSymbol composite = FixedSymbolize(name.c_str());
    // Registered under the bundle's own name, it would replace the bundle,
    // which still lists it.
    if (composite == bundle->name()) {
        KRN_LOG("Animation %s of bundle %s has the bundle's own name; it is skipped", composite.c_str(),
                bundle->name().c_str());
        return nullptr;
    }
    if (getIfLoaded(composite)) {
        KRN_LOG("Animation %s exists already; bundle %s keeps the first one", composite.c_str(),
                bundle->name().c_str());
        return nullptr;
    }
    auto* sub = new Animation;
    sub->setName(composite);
    sub->fromDef(def);
    sub->setPersistent(true);
    // The owner's name leads unload from a sub-animation back to the bundle whose index lists it.
    sub->setOwner(bundle->name());
    return registerResource(composite, sub);
}

AnimationManager::iterator AnimationManager::unload(FixedSymbol name)
{
    // The nested calls below run while the bundle is still registered, so each sub-animation can
    // find its owner. Comparing pointers as well as names leaves alone another animation
    // registered under a sub-animation's name.
    Animation* animation = getIfLoaded(name);
    if (!animation)
        return mutableResources().end();
    // Sub-animations go with their bundle, and only with it.
    for (Animation* sub : animation->takeSubAnimations())
        if (getIfLoaded(sub->name()) == sub)
            unload(sub->name());
    // The animation must leave the index before the base class unloads it, or the bundle would go
    // on listing it. Without a loaded owner there is no index to update.
    if (!animation->owner().empty())
        if (Animation* bundle = getIfLoaded(animation->owner()))
            bundle->removeFromIndex(animation);
    return ResourceManager<Animation>::unload(name);
}

void AnimationManager::reconfigure(FixedSymbol name, const Animation::Def* def)
{
    // load returns an animation of that name already loaded as it is, so without this unload the
    // new definition would be ignored. With a null definition the name stays unloaded.
    unload(name);
    load(name, def);
}

void AnimationManager::reload()
{
    const FixedSymbol kind = FixedSymbolize("animation");
    if (!m_sceneSource) {
        KRN_LOG("Animations not reloaded: no scene loader");
        return;
    }
    if (!m_sceneSource->reloadResources(kind))
        KRN_LOG("Animations not reloaded: no level is loaded");
}

void AnimationManager::saveAnimationAttributesToXml(TiXmlElement* element, const Animation* animation) const
{
    if (!element || !animation)
        return;
    // A default definition supplies the values to compare with, the same ones createDefFromXml
    // starts from.
    const Animation::Def d;
    setIfChanged(*element, "state", Symbol(animation->state()), Symbol(d.state));
    setIfChanged(*element, "lastState", Symbol(animation->lastState()), Symbol(d.lastState));
    setIfChanged(*element, "nodeName", Symbol(animation->nodeName()), Symbol(d.nodeName));
    setIfChanged(*element, "animatorName", Symbol(animation->animatorName()), Symbol(d.animatorName));
    // Written as the label that typeFromLabel turns back into the type.
    if (animation->type() != d.type)
        element->SetAttribute("type", Animation::typeLabel(animation->type()));
    setIfChanged(*element, "loopAt", animation->loopAt(), d.loopAt);
    setIfChanged(*element, "frameRate", animation->frameRate(), d.frameRate);
    setIfChanged(*element, "bundle", Symbol(animation->bundle()), Symbol(d.bundle));
}

void AnimationManager::saveKreyframesToXml(TiXmlElement* element, const Animation* animation) const
{
    if (!element || !animation)
        return;
    for (const Keyframe& k : animation->keyframes()) {
        // InsertEndChild stores a copy, so the element on the stack may go at the end of each
        // round.
        TiXmlElement keyframe("keyframe");
        writeKeyframe(keyframe, k, animation->type());
        element->InsertEndChild(keyframe);
    }
}

void AnimationManager::saveToXml(TiXmlElement* parent, FixedSymbol scope) const
{
    if (!parent || scope.empty())
        return;
    for (const Animation* animation : resourcesOfScope(scope)) {
        // An animation with a state is skipped here; the parts of a bundle are written by
        // saveBundle into the bundle's own file.
        if (!animation->def()->state.empty())
            continue;
        TiXmlElement element("animation");
        element.SetAttribute("name", animation->name().c_str());
        if (!animation->def()->bundle.empty())
            saveBundle(animation, scope);
        saveAnimationAttributesToXml(&element, animation);
        saveKreyframesToXml(&element, animation);
        parent->InsertEndChild(element);
    }
}

void AnimationManager::saveBundle(const Animation* bundle, FixedSymbol scope) const
{
    const std::string file = std::string(bundle->def()->bundle.c_str()) + ".xml";
    // The same test as in loadBundle: a name that is refused for reading is not written either.
    if (!ResourceFiles::staysInsideFolder(file.c_str()))
        return;
    const std::string path = animationFolder(scope, true) + file;
    // A bundle name may hold a subfolder: for "birds/red" the path ends in "birds/red.xml", and
    // cutting at the last slash leaves the folder to create.
    File::createDir(path.substr(0, path.rfind('/')).c_str());

    TiXmlDocument document(path.c_str());
    // LinkEndChild hands root over to the document, which frees it; the pointer stays usable while
    // the document lives.
    auto* root = new TiXmlElement("root");
    document.LinkEndChild(root);
    // Sub-animations without keyframes are dropped.
    auto write = [&](const Animation* sub) {
        if (!sub->keyframeCount())
            return;
        TiXmlElement element("animation");
        saveAnimationAttributesToXml(&element, sub);
        saveKreyframesToXml(&element, sub);
        root->InsertEndChild(element);
    };
    // The index nests state, node and kind, and the unindexed rest follows. The file therefore
    // takes the order of the index, which need not be the order it was read in.
    for (const auto& state : bundle->index())
        for (const auto& node : state.second)
            for (const auto& kind : node.second)
                for (const Animation* sub : kind)
                    write(sub);
    for (const Animation* sub : bundle->unindexed())
        write(sub);
    if (!XmlUtils::saveDocument(document))
        KRN_LOG("Animation bundle %s not saved to '%s'", bundle->name().c_str(), path.c_str());
}

} // namespace KRN
