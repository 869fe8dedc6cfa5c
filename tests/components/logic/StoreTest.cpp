// The stores: one typed value per node, read and written by property path.
#include "components/logic/LogicFixture.h"

#include "components/logic/Store.h"
#include "componentsystem/ComponentManager.h"

#include <tinyxml.h>

#include <memory>
#include <string>

using namespace KRN;
using namespace KRN::Test;

namespace {

// One row: the store, its value type and type id, a sample value and its text.
template <class S, int32_t Id>
struct StoreRowBase {
    using Store = S;
    using Value = typename S::Value;
    // Compared with typeId() of both the live and the Def property, so a row fails if either is
    // registered with another type.
    static constexpr int32_t id = Id;
};

// Makes one row type. SAMPLE must differ from DEFAULT, or the tests could not tell a stored value
// from an untouched one. TEXT is parsed on load and also compared character by character on save,
// so it must be spelled exactly as the store writes it.
#define KRN_STORE_ROW(NAME, STORE, ID, DEFAULT, SAMPLE, TEXT)                                                  \
    struct NAME : StoreRowBase<STORE, ID> {                                                                    \
        static Value defaults() { return DEFAULT; }                                                           \
        static Value sample() { return SAMPLE; }                                                              \
        static constexpr const char* text = TEXT;                                                             \
    };

// The samples compare exactly: -2.5 and 1.5 have no rounding in binary. 4000000000 is above
// 2147483647, so a path through a signed 32-bit integer would show. The V2f values need their
// outer parentheses, as a comma inside braces or a bare list would split the macro arguments.
KRN_STORE_ROW(BoolStore, StoreBool, 1, false, true, "true")
KRN_STORE_ROW(F32Store, StoreF32, 12, 0.0f, -2.5f, "-2.5")
KRN_STORE_ROW(U32Store, StoreU32, 11, 0u, 4000000000u, "4000000000")
KRN_STORE_ROW(V2fStore, StoreV2f, 23, (V2f(0.0f, 0.0f)), (V2f(1.5f, -2.0f)), "1.5 -2.0")
KRN_STORE_ROW(SymbolStore, StoreSymbol, 39, Symbol(), Symbolize("open"), "open")

#undef KRN_STORE_ROW

using StoreRows = ::testing::Types<BoolStore, F32Store, U32Store, V2fStore, SymbolStore>;

// The base class depends on R here, so the tests reach inherited members through this->, and
// member templates through this->template.
template <class R>
class StoreRowTest : public LogicTest {
protected:
    using Value = typename R::Value;

    // A node "n" with one store of the row's class and the given attributes.
    Node* storeNode(const std::string& attributes)
    {
        // For BoolStore and value="true" this gives <node name="n"><StoreBool
        // value="true"/></node>; empty attributes leave just a space before the slash.
        const std::string xml =
            std::string("<node name=\"n\"><") + R::Store::ClassName + " " + attributes + "/></node>";
        return this->load(xml.c_str());
    }
    // The store's value read through the path "<class>/value", as level logic reads it.
    static Value readByPath(Node* n)
    {
        const std::string path = std::string(":") + R::Store::ClassName + "/value";
        PropertyReference* r = Singleton<PropertyReferenceManager>::instance()->find(n, path.c_str());
        EXPECT_TRUE(r && r->property && r->object) << path;
        // Value-initialised, so a failed lookup returns a defined value after the expectation has
        // been reported.
        Value v{};
        // Checked again because EXPECT_TRUE carries on after a failure; ASSERT_TRUE can't be used
        // in a function that returns a value.
        if (r && r->property)
            r->property->getValue(r->object, &v);
        return v;
    }
    static void writeByPath(Node* n, const Value& v)
    {
        const std::string path = std::string(":") + R::Store::ClassName + "/value";
        PropertyReference* r = Singleton<PropertyReferenceManager>::instance()->find(n, path.c_str());
        // A failure here leaves only this helper; the calling test goes on and fails at its next
        // comparison.
        ASSERT_TRUE(r && r->property && r->object) << path;
        r->property->setValue(r->object, &v);
    }
};
// Each TYPED_TEST below runs once per row: three bodies and five rows make fifteen tests.
TYPED_TEST_SUITE(StoreRowTest, StoreRows);

TYPED_TEST(StoreRowTest, RegistersUnderStoreWithOneUnhintedValueAndNoStage)
{
    using S = typename TypeParam::Store;
    using T = typename TypeParam::Value;
    const FixedSymbol name = FixedSymbolize(S::ClassName);
    const ComponentInfo* info = ComponentManager::getInfoSafe(name);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->parentName, FixedSymbolize("Store"));
    EXPECT_FALSE(ComponentManager::isAbstract(info->type));
    EXPECT_EQ(S::UpdateStages, 0u);
    // Looks through the stage map itself, since UpdateStages being 0 only tells what the class
    // declares.
    for (const auto& [stage, update] : ComponentManager::stageMap())
        EXPECT_NE(update.type, info->type) << "updated in stage " << stage;
    EXPECT_EQ(this->propertyNames(S::ClassName), std::vector<std::string>{"value"});
    // The Def's properties are listed under the class name with "::Def" added, and must match the
    // live ones.
    EXPECT_EQ(this->propertyNames((std::string(S::ClassName) + "::Def").c_str()), std::vector<std::string>{"value"});

    PropertyBase* live = ComponentManager::getComponentProperty(name, "value");
    PropertyBase* def = ComponentManager::getComponentDefProperty(name, "value");
    ASSERT_TRUE(live && def);
    for (const PropertyBase* p : {live, def}) {
        EXPECT_EQ(p->typeId(), TypeParam::id);
        EXPECT_EQ(p->description(), "") << "no hints, in particular no sync";
    }
    EXPECT_TRUE(def->saved());
    std::unique_ptr<Component::Def> defaults(ComponentManager::createDef(name, nullptr));
    // Starts from the sample, so a getValue that wrote nothing would fail the comparison with the
    // default.
    T value = TypeParam::sample();
    def->getValue(defaults.get(), &value);
    EXPECT_EQ(value, TypeParam::defaults());
}

TYPED_TEST(StoreRowTest, AnElementWithoutValueHoldsTheDefaultAndAValueRoundTrips)
{
    using S = typename TypeParam::Store;
    Node* plain = this->storeNode("");
    EXPECT_EQ(this->template get<S>(plain)->value, TypeParam::defaults());
    EXPECT_EQ(this->readByPath(plain), TypeParam::defaults());

    Node* given = this->storeNode(std::string("value=\"") + TypeParam::text + "\"");
    S* store = this->template get<S>(given);
    EXPECT_EQ(store->value, TypeParam::sample());
    // The Def carries the value out and back in.
    std::unique_ptr<Component::Def> def(store->createDef());
    // Overwrites the field, so only fromDef can bring the sample back.
    store->value = TypeParam::defaults();
    store->fromDef(def.get(), false);
    EXPECT_EQ(store->value, TypeParam::sample());
    auto parent = std::make_unique<TiXmlElement>("node");
    ASSERT_TRUE(store->saveToXml(parent.get(), false));
    // The element belongs to parent, which must stay alive while its attributes are read.
    const TiXmlElement* element = parent->FirstChildElement();
    ASSERT_NE(element, nullptr);
    ASSERT_NE(element->Attribute("value"), nullptr);
    EXPECT_STREQ(element->Attribute("value"), TypeParam::text);
}

TYPED_TEST(StoreRowTest, InactiveStoreReadsAndWritesAndAWriteReadsBackAtOnce)
{
    using S = typename TypeParam::Store;
    Node* n = this->storeNode("");
    this->start();
    S* store = this->template get<S>(n);
    n->setActive(false);
    // Makes sure the write below really meets an inactive store.
    ASSERT_FALSE(store->active());
    this->writeByPath(n, TypeParam::sample());
    // Reads the field directly with no frame in between, so a queued write would still show the
    // default.
    EXPECT_EQ(store->value, TypeParam::sample()) << "nothing deferred";
    EXPECT_EQ(this->readByPath(n), TypeParam::sample());
    // One frame passes while inactive and the node is then switched on; neither may reset the
    // value.
    this->frame();
    n->setActive(true);
    EXPECT_EQ(this->readByPath(n), TypeParam::sample()) << "no stage or switch changes it";
    // Its text form too, as the editor and the setters' text use it.
    std::string text;
    ASSERT_TRUE(store->getProperty("value")->getString(store, text));
    EXPECT_EQ(text, TypeParam::text);
}

using StoreBaseTest = LogicTest;

TEST_F(StoreBaseTest, StoreIsAnAbstractBaseWithoutParentOrProperties)
{
    const ComponentInfo* info = ComponentManager::getInfoSafe(FixedSymbolize("Store"));
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(ComponentManager::isAbstract(info->type));
    EXPECT_TRUE(info->parentName.empty());
    EXPECT_TRUE(propertyNames("Store").empty());
    EXPECT_TRUE(propertyNames("Store::Def").empty());
    // Every member is found as a Store.
    Node* n = load(R"(<node name="n"><StoreU32 value="7"/></node>)");
    // Searches by the abstract base's type id, yet gets the derived store.
    const Component* found = n->getComponentByType(info->type, true, Symbol());
    ASSERT_NE(found, nullptr);
    // The cast is unchecked and holds because the node's only store is a StoreU32.
    EXPECT_EQ(static_cast<const StoreU32*>(found)->value, 7u);
}

} // namespace
