// Templates as the level load reads them: chains across files and passes,
// merging of template and instance children, overrides, saving back.
#include "gameflow/LevelFixture.h"

#include "common/NoticeRecorder.h"
#include "componentsystem/ComponentPool.h"
#include "core/ComponentTemplate.h"
#include "core/NodeManager.h"
#include "core/NodeTemplate.h"
#include "core/PropertyManager.h"
#include "core/TemplateManager.h"

#include <tinyxml.h>

#include <algorithm>

namespace KRN::Test {

namespace {

TemplateManager* templates() { return Singleton<TemplateManager>::instance(); }

// Gives null when no node is registered under the name, which is also the case for a node marked
// deleted.
Node* root(const char* name) { return NodeManager::getNode(FindSymbol(name)); }

std::vector<std::string> childNames(const Node* node)
{
    std::vector<std::string> names;
    for (const Node* child : node->children())
        names.emplace_back(child->name().c_str());
    return names;
}

// Counts overlapping matches too, since the search resumes one character after each hit: "aa" is
// found twice in "aaa".
size_t count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Properties are compared by address: the pointer returned here is the same one the overridden
// sets hold, which lets the tests build a PropertySet and compare it directly.
PropertyBase* nodeDef(const char* name) { return Singleton<PropertyManager>::instance()->get("Node::Def", name); }

// The element a node saves, printed.
std::string saved(Node* node)
{
    // The node is written under a made-up root element, so each expected string starts with
    // <root>. Empty indent and line break put the output on one line. The text is copied into the
    // returned string before the printer is destroyed.
    TiXmlElement parent("root");
    node->saveToXml(&parent, false, false);
    TiXmlPrinter printer;
    printer.SetIndent("");
    printer.SetLineBreak("");
    parent.Accept(&printer);
    return printer.CStr();
}

} // namespace

using Templates = LevelTest;

TEST_F(Templates, ChainDefinedInReverseOrderAcrossFilesResolves)
{
    // C needs B and B needs A, each defined in another file, so no parent stands before its child
    // in the order the files are written here. Each level supplies something different, which
    // shows where a value came from.
    write("global/levels/templates.xml",
          R"(<root><node templateName="C" ref="B" rotation="3"><Crate weight="3"/></node></root>)");
    write("project.templates.xml", R"(<root><node templateName="B" ref="A" position="1 2"/></root>)");
    write("levels/alpha.templates.xml",
          R"(<root><node templateName="A" scale="2 2"><Crate weight="1" slots="5"/></node></root>)");
    write("levels/alpha.objects.xml", R"(<root><node name="thing" ref="C"/></root>)");
    load();

    for (const char* name : {"A", "B", "C"})
        ASSERT_NE(templates()->getNodeTemplate(name), nullptr) << name;
    // A template keeps the scope of the file that defined it, even when its parents belong to
    // another: C is global although its chain ends in the level's A.
    EXPECT_EQ(templates()->getNodeTemplate("C")->scope, SceneManager::globalScope());
    EXPECT_EQ(templates()->getNodeTemplate("A")->scope, SceneManager::levelScope());
    // The link names the direct parent B, not A at the end of the chain.
    EXPECT_EQ(templates()->getLinkInfo(templates()->getNodeTemplate("C"))->templ, templates()->getNodeTemplate("B"));
    // A parent that turns up in a later file is not reported as missing on the way.
    EXPECT_EQ(log().find("missing template"), std::string::npos) << log();

    Node* thing = root("thing");
    ASSERT_NE(thing, nullptr);
    // Position 1 2 comes from B, rotation 3 from C and scale 2 2 from A. In the Crate, C's weight
    // 3 beats A's 1, while slots 5 comes through from A because neither B nor C sets it.
    EXPECT_EQ(thing->position(), V2f(1, 2));
    EXPECT_FLOAT_EQ(thing->rotation(), 3.0f);
    EXPECT_EQ(thing->scale(), V2f(2, 2));
    auto* crate = thing->getComponent<Crate>();
    ASSERT_NE(crate, nullptr);
    EXPECT_FLOAT_EQ(crate->weight, 3.0f);
    EXPECT_EQ(crate->slots, 5);
    // The instance element names the node only: it overrides nothing.
    EXPECT_TRUE(templates()->getLinkInfo(thing)->overridden.empty());
    EXPECT_EQ(templates()->getLinkInfo(thing)->templ, templates()->getNodeTemplate("C"));
}

TEST_F(Templates, MissingParentsAreLoggedOnceAndNothingDependingOnThemIsBuilt)
{
    // Must exist before load(), as the notice it is asked for below is raised while the level's
    // objects are read.
    const NoticeRecorder notices;
    // Four cases: a parent that does not exist, a template naming itself, a template whose
    // sub-node has a missing parent, and one that depends on nothing. A missing parent of the
    // sub-node is enough to leave out the whole of Parent, while Fine is unaffected by its
    // neighbours.
    write("project.templates.xml", R"(<root>
        <node templateName="Orphan" ref="Nowhere"/>
        <node templateName="Self" ref="Self"/>
        <node templateName="Parent"><node name="kid" ref="Nowhere"/></node>
        <node templateName="Fine"/>
    </root>)");
    write("levels/alpha.objects.xml", R"(<root><node name="o" ref="Orphan"/></root>)");
    load();

    EXPECT_EQ(templates()->getNodeTemplate("Orphan"), nullptr);
    EXPECT_EQ(templates()->getNodeTemplate("Self"), nullptr);
    EXPECT_EQ(templates()->getNodeTemplate("Parent"), nullptr);
    EXPECT_NE(templates()->getNodeTemplate("Fine"), nullptr);
    const std::string text = log();
    // Both Orphan and the sub-node kid ask for Nowhere, yet it is logged once. The line break in
    // the searched text makes the name match whole.
    EXPECT_EQ(count(text, "missing template Nowhere\n"), 1u) << text;
    EXPECT_EQ(count(text, "missing template Self\n"), 1u) << text;
    // The total of two leaves no room for a further message about Parent itself.
    EXPECT_EQ(count(text, "missing template"), 2u) << text;

    bool reported = false;
    // The notice is compared as a whole, letter for letter, so a change to its wording in the
    // loader has to be made here as well.
    for (const auto& n : notices.notices())
        reported |= n.text == "template Orphan not found (reqested by o)";
    EXPECT_TRUE(reported);
}

TEST_F(Templates, InstanceChildrenFollowTheTemplateSubnodeBeforeThemInTheDocument)
{
    write("project.templates.xml", R"(<root>
        <node templateName="T"><node name="A"/><node name="B"/><node name="C"/></node>
        <node templateName="D" ref="T"><node name="X"/><node name="B"/><node name="Y"/></node>
    </root>)");
    write("levels/alpha.objects.xml", R"(<root>
        <node name="t" ref="T"><node name="X"/><node name="B"/><node name="Y"/><node name="A"/><node name="Z"/></node>
        <node name="d" ref="D"/>
    </root>)");
    load();

    // The template's order A, B, C stays the frame, and an extra child goes behind the last
    // template child named before it in the element. X has none before it and comes first, Y
    // follows B, Z follows A: X, A, Z, B, Y, C. The instance listing B before A does not swap
    // them.
    EXPECT_EQ(childNames(root("t")), (std::vector<std::string>{"X", "A", "Z", "B", "Y", "C"}));
    // A derived template merges the same way: X, A, B, Y, C.
    EXPECT_EQ(childNames(root("d")), (std::vector<std::string>{"X", "A", "B", "Y", "C"}));
    std::vector<std::string> subnodes;
    // The merged order is already held by D's own sub-node list, and the instance d, which adds no
    // children, comes out the same.
    for (const NodeTemplate* sub : templates()->getNodeTemplate("D")->subnodeTemplates)
        subnodes.emplace_back(sub->def.name.c_str());
    EXPECT_EQ(subnodes, (std::vector<std::string>{"X", "A", "B", "Y", "C"}));
}

TEST_F(Templates, ComponentsPairByClassAndNameAndExtrasFollow)
{
    // The template has a named Lamp, an unnamed Lamp and a Crate. The instance gives an unnamed
    // Lamp, one named b and a second unnamed one, so the pairing has to tell apart override, extra
    // and surplus.
    write("project.templates.xml", R"(<root>
        <node templateName="Room"><Lamp name="a" brightness="0.1"/><Lamp brightness="0.2"/><Crate/></node>
    </root>)");
    write("levels/alpha.objects.xml", R"(<root>
        <node name="room" ref="Room"><Lamp brightness="0.9"/><Lamp name="b" brightness="0.7"/><Lamp brightness="0.3"/></node>
    </root>)");
    load();

    Node* room = root("room");
    ASSERT_NE(room, nullptr);
    const std::vector<Component*>& list = room->components();
    // Three components from the template plus the extra b make four; the surplus unnamed Lamp with
    // 0.3 adds none.
    ASSERT_EQ(list.size(), 4u);
    // The cast is unchecked and holds for entries 0, 1 and 3; entry 2 is the Crate.
    auto brightness = [](Component* c) { return static_cast<Lamp*>(c)->brightness; };
    EXPECT_EQ(list[0]->name(), FindSymbol("a"));
    EXPECT_FLOAT_EQ(brightness(list[0]), 0.1f);
    // The unnamed element overrides the unnamed template; its second
    // unnamed sibling is dropped.
    EXPECT_FLOAT_EQ(brightness(list[1]), 0.9f);
    // The template's components keep their places, so the Crate stands before the extra Lamp
    // although the instance element does not mention it.
    EXPECT_EQ(list[2]->className(), FindFixedSymbol("Crate"));
    EXPECT_EQ(list[3]->name(), FindSymbol("b"));
    EXPECT_FLOAT_EQ(brightness(list[3]), 0.7f);
    // The extra component matches nothing in the template, so it has no link and none of its
    // values can count as overrides.
    EXPECT_EQ(templates()->getLinkInfo(list[3]), nullptr);
}

TEST_F(Templates, DerivedTemplateInheritsWhatItDoesNotOverrideAndTheLinkListsTheInstancesOwn)
{
    write("project.templates.xml", R"(<root>
        <node templateName="P" position="1 2"/>
        <node templateName="Q" ref="P" rotation="0.7"/>
    </root>)");
    write("levels/alpha.objects.xml", R"(<root><node name="q" ref="Q" scale="3 3"/></root>)");
    load();

    Node* q = root("q");
    EXPECT_EQ(q->position(), V2f(1, 2));
    EXPECT_FLOAT_EQ(q->rotation(), 0.7f);
    EXPECT_EQ(q->scale(), V2f(3, 3));
    // A link records what its own element wrote. Rotation 0.7 differs from P as well, but Q set
    // it, so it belongs to Q's link and not to the instance's; the name and ref attributes are not
    // listed either.
    EXPECT_EQ(templates()->getLinkInfo(q)->overridden, (PropertySet{nodeDef("scale")}));
    EXPECT_EQ(templates()->getLinkInfo(templates()->getNodeTemplate("Q"))->overridden,
              (PropertySet{nodeDef("rotation")}));
}

TEST_F(Templates, AnInstanceSavesOnlyItsOverrides)
{
    write("project.templates.xml", R"(<root>
        <node templateName="Box" rotation="0.5"><node name="lid" position="0 1"><Lamp/></node><Crate weight="2"/></node>
    </root>)");
    write("levels/alpha.objects.xml", R"(<root>
        <node name="box1" ref="Box" position="3 4"><Crate slots="7"/></node>
        <node name="box2" ref="Box"><node name="lid" rotation="1"/></node>
    </root>)");
    load();

    // Rotation, the lid and the Crate's weight equal the template's and are left out. The Crate
    // element appears because of slots, and it carries that one attribute.
    EXPECT_EQ(saved(root("box1")), R"(<root><node name="box1" ref="Box" position="3.0 4.0"><Crate slots="7" /></node></root>)");
    // An overridden sub-node is written by name with its change alone: the lid's position and its
    // Lamp come from Box again at the next load.
    EXPECT_EQ(saved(root("box2")), R"(<root><node name="box2" ref="Box"><node name="lid" rotation="1.0" /></node></root>)");
}

TEST_F(Templates, AnInstanceMarkedDeletedHasNoChildrenComponentsOrLink)
{
    write("project.templates.xml", R"(<root><node templateName="Box" rotation="0.5"><node name="lid"/><Crate/></node></root>)");
    write("levels/alpha.objects.xml", R"(<root><node name="gone" ref="Box" deleted="true" position="5 5"/></root>)");
    load();

    // A deleted node is never initialised, so its name is not registered.
    ASSERT_EQ(NodeManager::orderedRootNodes().size(), 1u);
    Node* gone = NodeManager::orderedRootNodes().front();
    EXPECT_EQ(gone->name(), FindSymbol("gone"));
    EXPECT_TRUE(gone->deleted());
    EXPECT_TRUE(gone->children().empty());
    EXPECT_TRUE(gone->components().empty());
    // The element's own position 5 5 is not applied either, so the node keeps the default.
    EXPECT_EQ(gone->position(), V2f(0, 0));
    // Without a link the node does not count as an instance of Box, even though its element names
    // it.
    EXPECT_EQ(templates()->getLinkInfo(gone), nullptr);
}

TEST_F(Templates, SavedTemplatesAreSortedAndDerivedOnesWriteOnlyWhatTheyOverride)
{
    // Zed comes first and refers to a template defined after it, so the output order below can
    // come neither from the document nor from chance.
    write("project.templates.xml", R"(<root>
        <node templateName="Zed" ref="Base"/>
        <node templateName="Base" rotation="0.5"><node name="lid"><Lamp/></node><Crate weight="2"/></node>
        <node templateName="Mid" ref="Base"><node name="lid" scale="2 2"/><Crate slots="4"/></node>
    </root>)");
    load();

    TiXmlElement out("root");
    // The scope selects the templates to write; project.templates.xml is the file read with
    // project scope.
    templates()->saveToXml(&out, SceneManager::projectScope());
    TiXmlPrinter printer;
    printer.SetIndent("");
    printer.SetLineBreak("");
    out.Accept(&printer);
    // Base has no parent and is written in full, with its sub-node and components. Mid repeats the
    // lid and the Crate just to carry scale and slots, and Zed, which changes nothing, shrinks to
    // its name and reference.
    EXPECT_EQ(std::string(printer.CStr()),
              R"(<root>)"
              R"(<node templateName="Base" rotation="0.5"><node name="lid"><Lamp /></node><Crate weight="2.0" /></node>)"
              R"(<node templateName="Mid" ref="Base"><node name="lid" scale="2.0 2.0" /><Crate slots="4" /></node>)"
              R"(<node templateName="Zed" ref="Base" />)"
              R"(</root>)");

    // Nothing of another scope.
    TiXmlElement level("root");
    templates()->saveToXml(&level, SceneManager::levelScope());
    EXPECT_EQ(level.FirstChild(), nullptr);
}

TEST_F(Templates, NodesMadeFromATemplateInCodeAreLinkedAndListed)
{
    write("project.templates.xml", R"(<root><node templateName="Base"/><node templateName="Leaf" ref="Base"/></root>)");
    load();

    // Two ways to build from a template in code: by template name through NodeManager, or by
    // calling the template itself. Both have to leave a link behind.
    Node* a = NodeManager::createFromTemplate("Base", "a", SceneManager::levelScope());
    Node* b = templates()->getNodeTemplate("Leaf")->createObject("b", SceneManager::levelScope());
    ASSERT_NE(a, nullptr);
    std::vector<Node*> direct, all;
    // With false the list holds nodes made from Base itself; with true it also takes in those of
    // templates derived from it, here b by way of Leaf.
    templates()->getNodeTemplate("Base")->linkedObjects(&direct, false);
    templates()->getNodeTemplate("Base")->linkedObjects(&all, true);
    EXPECT_EQ(direct, std::vector<Node*>{a});
    EXPECT_EQ(all, (std::vector<Node*>{a, b}));

    NodeManager::destroy(a, false);
    // The vector still holds a from the earlier call, so it is emptied to make the check show what
    // the second call puts in.
    direct.clear();
    templates()->getNodeTemplate("Base")->linkedObjects(&direct, false);
    EXPECT_TRUE(direct.empty());
}

// Instances of one template in a level each take the chain's values, not
// another instance's own; a template changed after the load gives its new
// values to a node made from it then.
TEST_F(Templates, InstancesTakeTheChainsValuesAndLaterOnesSeeAChangedTemplate)
{
    write("project.templates.xml", R"(<root><node templateName="A" scale="2 2"><Crate weight="4"/></node>
        <node templateName="B" ref="A" rotation="1"><Crate slots="7"/></node></root>)");
    write("levels/alpha.objects.xml", R"(<root><node name="first" ref="B" position="3 3"><Crate weight="5"/></node>
        <node name="second" ref="B"/></root>)");
    load();

    // Takes the component at index 0, which is the Crate here because A's Crate is the sole
    // component in the chain. at() throws if the list is empty.
    const auto crate = [](Node* node) { return static_cast<Crate*>(node->components().at(0)); };
    Node* first = root("first");
    Node* second = root("second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->position(), V2f(3, 3));
    EXPECT_FLOAT_EQ(crate(first)->weight, 5.0f);
    // Scale comes from A, rotation and slots from B. The first instance's own position and weight
    // must not have displaced any of these values, nor leaked into the second.
    for (Node* n : {first, second}) {
        EXPECT_EQ(n->scale(), V2f(2, 2)) << n->name().c_str();
        EXPECT_FLOAT_EQ(n->rotation(), 1.0f) << n->name().c_str();
        EXPECT_EQ(crate(n)->slots, 7) << n->name().c_str();
    }
    EXPECT_EQ(second->position(), V2f(0, 0));
    // Weight 4 from A, not the 5 that the first instance set for itself.
    EXPECT_FLOAT_EQ(crate(second)->weight, 4.0f);

    NodeTemplate* a = templates()->getNodeTemplate("A");
    // The change is made to A, while the next node is built from B. B sets neither scale nor
    // weight, so both must be looked up through the chain at creation; values of A remembered from
    // the load would give 2 2 and 4 instead of 6 6 and 8.
    a->def.scale = V2f(6, 6);
    // The definition is held through a general pointer, so it is cast to reach weight. This is
    // valid because A's first component template is the Crate.
    static_cast<Crate::Def*>(a->componentTemplates.at(0)->def)->weight = 8.0f;
    Node* third = NodeManager::createFromTemplate("B", "third", SceneManager::levelScope());
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->scale(), V2f(6, 6));
    EXPECT_FLOAT_EQ(crate(third)->weight, 8.0f);
    EXPECT_EQ(crate(third)->slots, 7);
}

// A node keeps its link through renaming and moving; the link goes with the
// node (a node made in its slot has none) and with the templates.
TEST_F(Templates, ANodesLinkFollowsItUntilTheNodeOrTheTemplatesGo)
{
    write("project.templates.xml", R"(<root><node templateName="Box"><node name="lid"/></node></root>)");
    write("levels/alpha.objects.xml", R"(<root>
        <node name="a" ref="Box" position="1 1"/><node name="b" ref="Box"/><node name="c"/>
    </root>)");
    load();
    NodeTemplate* box = templates()->getNodeTemplate("Box");
    Node* a = root("a");
    Node* b = root("b");
    Node* c = root("c");
    ASSERT_TRUE(a && b && c);
    // The pointer is kept through the rename and the move, to show later that the link object is
    // still the same one and not a new one with equal contents.
    TemplateLinkInfo* link = templates()->getLinkInfo(a);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->templ, box);
    EXPECT_EQ(a->myTemplate(), box);
    EXPECT_EQ(templates()->getLinkInfo(c), nullptr);
    Node* lid = a->getChild(FindSymbol("lid"), false);
    ASSERT_NE(lid, nullptr);
    // A sub-node of an instance links to the matching sub-node template inside Box, not to Box
    // itself.
    EXPECT_EQ(templates()->getLinkInfo(lid)->templ, box->subnodeTemplates.at(0));

    // The name changes first, then the node leaves the root list and is handed to c by its handle.
    // Its full name becomes c.renamed, so a link found by name would be lost here.
    a->setName(Symbolize("renamed"));
    NodeManager::unRoot(a);
    c->addChild(a->handle);
    EXPECT_EQ(a->fullName(), FindSymbol("c.renamed"));
    EXPECT_EQ(templates()->getLinkInfo(a), link);
    // Position counts as overridden because the element of a gave it; the move to another parent
    // has not cleared that.
    EXPECT_TRUE(templates()->checkOverridden(a, nodeDef("position")));
    // The override is set through the manager and read through the pointer taken earlier, which
    // proves both reach the same link.
    templates()->setOverridden(a, nodeDef("scale"), true);
    EXPECT_TRUE(link->isOverridden(nodeDef("scale")));

    NodeManager::destroy(b, false);
    // The qualifier is needed: NodeTemplate has a method of the same name, which hides the list
    // inherited from TemplateBase. The list holds plain addresses, so a destroyed node has to be
    // taken off it.
    EXPECT_EQ(box->TemplateBase::linkedObjects, std::vector<const void*>{a});
    // The last slot freed is the first taken again.
    Node* fresh = NodeManager::create("fresh", SceneManager::levelScope());
    // Here b serves as an address to compare and is no longer a live node. If the slot were not
    // reused, the two checks after this would say nothing about a stale link.
    EXPECT_EQ(fresh, b);
    EXPECT_EQ(templates()->getLinkInfo(fresh), nullptr);
    EXPECT_EQ(fresh->myTemplate(), nullptr);

    // Clearing the templates ends the links while the nodes a and lid live on. The pointers box
    // and link are not used after this.
    templates()->clear();
    EXPECT_EQ(templates()->getLinkInfo(a), nullptr);
    EXPECT_EQ(templates()->getLinkInfo(lid), nullptr);
    EXPECT_EQ(a->myTemplate(), nullptr);
}

// The next level builds its nodes in the slots of the last one: a slot that
// held an instance holds a plain node now, linked to nothing.
TEST_F(Templates, ALevelLoadedAfterAnUnloadLinksOnlyItsOwnInstances)
{
    write("project.templates.xml", R"(<root><node templateName="Box"><node name="lid"/></node></root>)");
    write("levels/alpha.objects.xml", R"(<root><node name="a" ref="Box"/></root>)");
    load();
    // Kept across the unload purely as an address, to recognise the slot when the next level takes
    // it.
    Node* first = root("a");
    ASSERT_NE(templates()->getLinkInfo(first), nullptr);
    unload();

    // The plain node comes first in the file so that it lands in the slot the instance had, and
    // its child takes a further slot with no template behind it.
    write("levels/alpha.objects.xml", R"(<root><node name="plain"><node name="inner"/></node><node name="b" ref="Box"/></root>)");
    load();
    Node* plain = root("plain");
    ASSERT_NE(plain, nullptr);
    // Guards the test itself: in a different slot, the missing link would prove nothing.
    EXPECT_EQ(plain, first) << "the slot is used again";
    EXPECT_EQ(templates()->getLinkInfo(plain), nullptr);
    EXPECT_EQ(templates()->getLinkInfo(plain->children().at(0)), nullptr);
    // Fetched again after the second load instead of being kept from the first. Its list must hold
    // b alone, with nothing left of the first level's instance.
    NodeTemplate* box = templates()->getNodeTemplate("Box");
    EXPECT_EQ(box->TemplateBase::linkedObjects, std::vector<const void*>{root("b")});
    EXPECT_EQ(templates()->getLinkInfo(root("b"))->templ, box);
}

// Every node and component of an instance takes room, sub-nodes and a
// parent template's components included; making instances while one fits
// never meets a full pool.
TEST_F(Templates, InstancesFitByTheRoomOfEveryPoolTheyTakeFrom)
{
    // One Pair takes 2 nodes (itself and light), 2 Crates and 1 Lamp. LitPair inherits all of that
    // and adds a Lamp of its own, making 2 Lamps.
    write("project.templates.xml", R"(<root><node templateName="Pair"><Crate/><Crate/><node name="light"><Lamp/></node>
        </node><node templateName="LitPair" ref="Pair"><Lamp/></node></root>)");
    load();
    // Asks the pool afresh at each call, so the checks after the loop see what is left then. The
    // node count below is read once and holds until the first instance is made.
    auto room = [](u32 type) { return ComponentManager::pool(type)->objectPool()->room(); };
    const u32 nodes = NodeManager::nodes().room();
    NodeTemplate* pair = templates()->getNodeTemplate("Pair");
    NodeTemplate* litPair = templates()->getNodeTemplate("LitPair");
    // The scarcest pool decides, with division rounding down. With room for 10 nodes, 6 Crates and
    // 5 Lamps, Pair fits min(5, 3, 5) = 3 times and LitPair min(5, 3, 2) = 2 times.
    EXPECT_EQ(pair->instancesThatFit(),
              std::min({nodes / 2, room(Crate::_info.type) / 2, room(Lamp::_info.type)}));
    EXPECT_EQ(litPair->instancesThatFit(),
              std::min({nodes / 2, room(Crate::_info.type) / 2, room(Lamp::_info.type) / 2}));
    // Each instance uses up room, so the count falls to 0 and the loop ends. A null result would
    // mean the count had promised more than the pools could give.
    while (litPair->instancesThatFit() > 0)
        ASSERT_NE(litPair->createObject(nullptr, SceneManager::levelScope()), nullptr);
    // The loop is expected to end for want of Crates or Lamps, not nodes: one LitPair needs two of
    // each, so fewer than two of one are left.
    EXPECT_LT(std::min(room(Crate::_info.type), room(Lamp::_info.type)), 2u);
    // Pair may still fit, as it needs a single Lamp. Nodes are left out of this minimum, which
    // holds as long as the node pool is not the scarcest.
    EXPECT_EQ(pair->instancesThatFit(), std::min(room(Crate::_info.type) / 2, room(Lamp::_info.type)));
}

TEST_F(Templates, ASaveGameDumpKeepsItsLinksWithoutBecomingAnObjectOfTheTemplate)
{
    write("project.templates.xml", R"(<root><node templateName="Base"><Crate weight="2"/></node></root>)");
    load();
    Node* a = NodeManager::createFromTemplate("Base", "a", SceneManager::levelScope());
    ASSERT_NE(a, nullptr);
    auto* crate = a->getComponent<Crate>();
    ASSERT_NE(crate, nullptr);
    NodeTemplate* base = templates()->getNodeTemplate("Base");
    ComponentTemplate* crateTemplate = base->componentTemplates.at(0);

    // The caller owns the dump and has to release it with freeDef. It is a definition, not a node,
    // but it has links of its own to the templates.
    Node::Def* dump = Node::dumpToDef(a, false);
    ASSERT_EQ(dump->componentDefs.size(), 1u);
    // Saving the dump still finds what it was made from.
    ASSERT_NE(templates()->getLinkInfo(dump), nullptr);
    EXPECT_EQ(templates()->getLinkInfo(dump)->templ, base);
    ASSERT_NE(templates()->getLinkInfo(dump->componentDefs[0]), nullptr);
    EXPECT_EQ(templates()->getLinkInfo(dump->componentDefs[0])->templ, crateTemplate);
    // But the template's objects are the live node and component only.
    std::vector<Node*> linked;
    base->linkedObjects(&linked, true);
    EXPECT_EQ(linked, std::vector<Node*>{a});
    // The same holds one level down: the component definition in the dump can find its template,
    // yet that template lists the live Crate alone.
    EXPECT_EQ(crateTemplate->linkedObjects, std::vector<const void*>{crate});

    // Freeing the dump drops its links and must not take the live node or its Crate off the
    // templates' lists, so both lists are checked again.
    Node::freeDef(dump);
    linked.clear();
    base->linkedObjects(&linked, true);
    EXPECT_EQ(linked, std::vector<Node*>{a});
    EXPECT_EQ(crateTemplate->linkedObjects, std::vector<const void*>{crate});
}

} // namespace KRN::Test
