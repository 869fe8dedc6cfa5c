/*
 * Checks how component state moves between XML attributes, Def objects and live fields. Several
 * cases parse an element, load it into a component of a test node, save that component below a
 * scratch element and compare what was written as an ordered attribute list. Loading leaves a Def
 * on the component; saving takes its values from that Def if there is one and from the live fields
 * if not. Other cases cover what narrows or stops the writing: the transient flag, template links
 * with their overrides, and class names that cannot be created.
 */
#include "componentsystem/ComponentFixture.h"

#include "core/PropertyManager.h"
#include "core/TemplateManager.h"

#include <tinyxml.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace KRN;
using namespace KRN::Test;

namespace {

using ComponentXmlTest = ComponentTest;
using Attributes = std::vector<std::pair<std::string, std::string>>;

// The document owns its elements and is destroyed on return, so the root is cloned and the caller
// owns the clone. Text without a root element gives null.
std::unique_ptr<TiXmlElement> parse(const char* xml)
{
    TiXmlDocument document;
    document.Parse(xml);
    const TiXmlElement* root = document.RootElement();
    return std::unique_ptr<TiXmlElement>(root ? static_cast<TiXmlElement*>(root->Clone()) : nullptr);
}

// Keeps the order in which the attributes stand in the element, so a comparison also fails when
// the right values are written in another order. The element is read at once and must not be null.
Attributes attributes(const TiXmlElement* element)
{
    Attributes out;
    for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
        out.emplace_back(a->Name(), a->Value());
    return out;
}

// The one component element a save wrote below `node`, or null.
const TiXmlElement* written(const TiXmlElement& node)
{
    const TiXmlElement* child = node.FirstChildElement();
    // Two or more children also give null, so a save that wrote the component twice fails like one
    // that wrote nothing.
    return child && !child->NextSiblingElement() ? child : nullptr;
}

TEST_F(ComponentXmlTest, LoadingAppliesTheElementAndSavingWritesOnlyNonDefaults)
{
    Node* n = node("n");
    Tally* c = add<Tally>(n);
    auto element = parse(R"(<Tally speed="2.5" lives="-4" target="door" misspeled="7" name="left"/>)");
    c->loadFromXml(element.get());

    EXPECT_FLOAT_EQ(c->speed, 2.5f);
    EXPECT_EQ(c->lives(), 0); // through the setter, which clamps
    EXPECT_STREQ(c->target.c_str(), "door");
    EXPECT_STREQ(c->name().c_str(), "left");
    EXPECT_EQ(c->inits.back(), InitStage::DefApplied);
    ASSERT_NE(c->def(), nullptr);
    EXPECT_EQ(static_cast<Tally::Def*>(c->def())->lives, -4); // the Def keeps what the file said

    TiXmlElement saved("node");
    ASSERT_TRUE(c->saveToXml(&saved, false));
    const TiXmlElement* out = written(saved);
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(out->Value(), "Tally");
    // The unknown attribute is dropped and offset, still at its default, is left out. The rest
    // comes from the Def: lives is written as -4 although the live value was clamped to 0.
    EXPECT_EQ(attributes(out), (Attributes{{"name", "left"}, {"speed", "2.5"}, {"target", "door"}, {"lives", "-4"}}));

    // Read back into a fresh component: the same saved state.
    Tally* copy = add<Tally>(n);
    copy->loadFromXml(out);
    TiXmlElement again("node");
    copy->saveToXml(&again, false);
    EXPECT_EQ(attributes(written(again)), attributes(out));
}

// A value is compared after parsing, not as text: offset "0 0" equals the default and is left out,
// while "1 -2" comes back as "1.0 -2.0".
TEST_F(ComponentXmlTest, DefaultsWriteNothingButTheNameAndActiveOnlyAsFalse)
{
    const struct {
        const char* in;
        Attributes out;
    } cases[] = {
        {"<Tally/>", {}},
        {R"(<Tally name="c"/>)", {{"name", "c"}}},
        {R"(<Tally active="true" speed="1.5" offset="0 0"/>)", {}},
        {R"(<Tally active="false"/>)", {{"active", "false"}}},
        {R"(<Tally offset="1 -2"/>)", {{"offset", "1.0 -2.0"}}},
    };
    Node* n = node("n");
    for (const auto& k : cases) {
        SCOPED_TRACE(k.in);
        Tally* c = add<Tally>(n);
        auto element = parse(k.in);
        c->loadFromXml(element.get());
        TiXmlElement saved("node");
        ASSERT_TRUE(c->saveToXml(&saved, false));
        // Even a component with nothing but defaults gets an element of its own; without it, its
        // existence would be lost on the next load.
        ASSERT_NE(written(saved), nullptr);
        EXPECT_EQ(attributes(written(saved)), k.out);
    }
}

TEST_F(ComponentXmlTest, SavingWritesTheSavedStateNotTheLiveValues)
{
    Node* n = node("n");
    Tally* c = add<Tally>(n);
    auto element = parse(R"(<Tally speed="3"/>)");
    c->loadFromXml(element.get());
    c->speed = 9.0f; // game logic changed the live value only
    TiXmlElement saved("node");
    c->saveToXml(&saved, false);
    // The live speed is 9, but the Def made by loading still holds 3, so 3.0 is written.
    EXPECT_EQ(attributes(written(saved)), (Attributes{{"speed", "3.0"}}));
}

TEST_F(ComponentXmlTest, DerivedClassesReadAndWriteTheirBasesFieldsToo)
{
    Node* n = node("n");
    Wheel* w = add<Wheel>(n);
    auto element = parse(R"(<Wheel spokes="5" radius="0.5" name="front"/>)");
    w->loadFromXml(element.get());
    EXPECT_EQ(w->spokes, 5);
    EXPECT_FLOAT_EQ(w->radius, 0.5f);

    TiXmlElement saved("node");
    w->saveToXml(&saved, false);
    // The base's fields come before the derived class's: name from Component, radius from Shape,
    // then spokes from Wheel.
    EXPECT_EQ(attributes(written(saved)), (Attributes{{"name", "front"}, {"radius", "0.5"}, {"spokes", "5"}}));
}

TEST_F(ComponentXmlTest, DefOperationsChainFromTheBaseAndCopyValuesThatAreNoProperties)
{
    Node* n = node("n");
    Wheel* w = add<Wheel>(n);
    w->setName(Symbolize("back"));
    w->radius = 4.0f;
    w->spokes = 7;
    w->note = "squeaks";
    w->setActive(false);
    // No Def was loaded here, so createDef has to collect the live values. The caller owns the
    // result.
    std::unique_ptr<Component::Def> def(w->createDef());
    const auto* d = static_cast<const Wheel::Def*>(def.get());
    EXPECT_STREQ(d->name.c_str(), "back");
    EXPECT_FALSE(d->active);
    EXPECT_FLOAT_EQ(d->radius, 4.0f);
    EXPECT_EQ(d->spokes, 7);
    // The note is not a declared property; it gets into the Def through Wheel's storeDef and back
    // out through applyDef.
    EXPECT_EQ(d->note, "squeaks");

    Wheel* other = add<Wheel>(n);
    other->fromDef(def.get(), false);
    EXPECT_STREQ(other->name().c_str(), "back");
    EXPECT_FALSE(other->active());
    EXPECT_FLOAT_EQ(other->radius, 4.0f);
    EXPECT_EQ(other->spokes, 7);
    EXPECT_EQ(other->note, "squeaks");

    // The default Def still holds 12 and 2.0 although both wheels now have 7 spokes and a radius
    // of 4.
    const auto* defaults = static_cast<const Wheel::Def*>(other->defaultDef());
    EXPECT_EQ(defaults->spokes, 12);
    EXPECT_FLOAT_EQ(defaults->radius, 2.0f);
    EXPECT_EQ(defaults, w->defaultDef()); // one shared Def per class

    // A copy through the registry is a Def of the class.
    std::unique_ptr<Component::Def> copy(ComponentManager::createDef("Wheel", def.get()));
    EXPECT_EQ(static_cast<const Wheel::Def*>(copy.get())->note, "squeaks");
    std::unique_ptr<Component::Def> fresh(ComponentManager::createDef(Wheel::_info.name, nullptr));
    // With no source Def given, the new one starts from the class defaults.
    EXPECT_EQ(static_cast<const Wheel::Def*>(fresh.get())->spokes, 12);
}

TEST_F(ComponentXmlTest, DefToXmlWritesEverySavedPropertyDefaultOrNot)
{
    std::unique_ptr<Component::Def> def(ComponentManager::createDef("Wheel", nullptr));
    TiXmlElement element("Wheel");
    ComponentManager::defToXml("Wheel", def.get(), &element);
    // The empty name and active="true" are written too, unlike in a component save. The note is
    // missing because it is no property.
    EXPECT_EQ(attributes(&element), (Attributes{{"name", ""}, {"active", "true"}, {"radius", "2.0"}, {"spokes", "12"}}));

    std::unique_ptr<Component::Def> back(ComponentManager::createDef("Wheel", nullptr));
    auto changed = parse(R"(<Wheel radius="8" spokes="3"/>)");
    ComponentManager::xmlToDef("Wheel", changed.get(), back.get());
    EXPECT_FLOAT_EQ(static_cast<Wheel::Def*>(back.get())->radius, 8.0f);
    EXPECT_EQ(static_cast<Wheel::Def*>(back.get())->spokes, 3);
}

TEST_F(ComponentXmlTest, ATransientComponentIsNeverWritten)
{
    Node* n = node("n");
    Tally* c = add<Tally>(n);
    auto element = parse(R"(<Tally speed="3"/>)");
    c->loadFromXml(element.get());
    c->setTransient(true);
    TiXmlElement saved("node");
    // The loaded speed would otherwise be written, so the false result and the missing child come
    // from the flag alone.
    EXPECT_FALSE(c->saveToXml(&saved, false));
    EXPECT_EQ(saved.FirstChildElement(), nullptr);
}

TEST_F(ComponentXmlTest, AComponentWithoutSavedStateIsWrittenFromItsLiveState)
{
    Node* n = node("n");
    Tally* c = add<Tally>(n);
    c->speed = 4.0f;
    TiXmlElement saved("node");
    EXPECT_TRUE(c->saveToXml(&saved, false));
    // Nothing was loaded, so speed is taken from the live field; the other fields equal their
    // defaults and stay out.
    EXPECT_EQ(attributes(written(saved)), (Attributes{{"speed", "4.0"}}));
}

TEST_F(ComponentXmlTest, ATemplatedComponentWritesOnlyItsOverrides)
{
    Node* n = node("n");
    Tally* c = add<Tally>(n);
    auto element = parse(R"(<Tally speed="3" lives="5" name="x"/>)");
    c->loadFromXml(element.get());
    TemplateManager* templates = Singleton<TemplateManager>::instance();
    templates->addLinkInfo(c, new TemplateLinkInfo{nullptr, {}, TemplateLinkInfo::ComponentLink});

    TiXmlElement unchanged("node");
    // Speed, lives and name all differ from the defaults, yet with a link and no override nothing
    // is written.
    EXPECT_FALSE(c->saveToXml(&unchanged, false));
    EXPECT_EQ(unchanged.FirstChildElement(), nullptr);

    // The override is recorded for the property of the Def, not for one of the live class.
    templates->setOverridden(c, Singleton<PropertyManager>::instance()->get("Tally::Def.lives"), true);
    TiXmlElement overridden("node");
    EXPECT_TRUE(c->saveToXml(&overridden, false));
    // The name goes along with the override although it was not marked itself, and it follows
    // lives here, whereas a plain save puts it first.
    EXPECT_EQ(attributes(written(overridden)), (Attributes{{"lives", "5"}, {"name", "x"}}));

    // Ignoring the template writes every non-default value.
    TiXmlElement plain("node");
    EXPECT_TRUE(c->saveToXml(&plain, true));
    EXPECT_EQ(attributes(written(plain)), (Attributes{{"name", "x"}, {"speed", "3.0"}, {"lives", "5"}}));

    // Releasing the component drops its link.
    ComponentManager::freeComponent(Tally::_info.type, c->handle);
    EXPECT_EQ(templates->getLinkInfo(c), nullptr);
}

TEST_F(ComponentXmlTest, UnknownComponentClassesInDataAreReportedAndSkipped)
{
    Node* n = node("crate");
    const size_t before = noticeMark();
    auto unknown = parse(R"(<NoSuchComponent speed="1"/>)");
    EXPECT_EQ(n->loadComponentFromXml(unknown.get()), nullptr);
    // Shape is registered, but as an abstract class, so asking for it ends in the same error as an
    // unknown name.
    auto abstract = parse(R"(<Shape radius="1"/>)");
    EXPECT_EQ(n->loadComponentFromXml(abstract.get()), nullptr);
    auto known = parse(R"(<Tally speed="2"/>)");
    Component* c = n->loadComponentFromXml(known.get());
    ASSERT_NE(c, nullptr);

    EXPECT_EQ(n->components(), std::vector<Component*>{c});
    // Two notices for three loads: the Tally that loads after the two failures adds none.
    ASSERT_EQ(noticeMark(), before + 2);
    const std::vector<NoticeRecorder::Notice> since = noticesSince(before);
    ASSERT_EQ(since.size(), 2u);
    EXPECT_EQ(since[0].text, "Component NoSuchComponent does not exist!");
    EXPECT_EQ(since[0].level, WarnLevel::Error);
    EXPECT_EQ(since[0].node(), n);
    EXPECT_EQ(since[1].text, "Component Shape does not exist!");
    // Data never becomes a class name.
    EXPECT_FALSE(IsFixedSymbol("NoSuchComponent"));
}

TEST_F(ComponentXmlTest, ANameWithFormatCharactersIsReportedAsText)
{
    Node* n = node("crate");
    const size_t before = noticeMark();
    // An element built in code can carry a name no parser would accept.
    TiXmlElement built("Bad%s%n");
    EXPECT_EQ(n->loadComponentFromXml(&built), nullptr);
    ASSERT_EQ(noticeMark(), before + 1);
    // The text must come out unchanged. Used as a format string, %s and %n would make the
    // formatter look for arguments that were not passed.
    EXPECT_EQ(notifications().back().text, "Component Bad%s%n does not exist!");
}

} // namespace
