/*
 * Registers a small class with the property system and checks how its values are found, read,
 * written, compared and reset by name. registerCritter builds two lists of properties, one for the
 * live object under "Critter" and one for its saved values under "Critter::Def", and getDef leads
 * from a live property to its saved twin. The suite registers them once and the tests share that
 * registry, so a test must not remove or change Critter's entries in this process. The values
 * themselves sit in objects local to each test, whose address is passed to every property call.
 */
#include "common/ComponentSupport.h"
#include "core/Enum.h"
#include "core/PropertyManager.h"
#include "core/PropertyRegistrar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace KRN;

namespace {

// A small class with live values and a saved Def, registered the way
// components register theirs.
class Critter {
public:
    // The saved form of a Critter. The initial values here double as the property defaults, for
    // the saved properties and for their live twins.
    struct Def {
        Symbol name;
        float speed = 1.5f;
        V2f size{2.0f, 1.0f};
        float heading = 0.0f;
        uint32_t body = 2; // "dynamic"
        uint64_t tags = 0;
        Color4f tint{1.0f, 1.0f, 1.0f, 1.0f};
        // Exists only here, so it is registered with def and has no live property.
        bool autoCenter = false;
    };

    V2f size() const { return m_size; }
    // Sizes are never negative.
    void setSize(const V2f& s) { m_size = glm::max(s, V2f(0.0f)); }
    float altitude() const { return 12.5f; }
    void setTarget(Symbol target) { m_target = target; }
    void flap() { ++flaps; }

    // The live values start out different from the Def's defaults, such as speed 0 against 1.5, so
    // a reset to the default shows.
    float speed = 0.0f;
    float heading = 0.0f;
    uint32_t body = 0;
    uint64_t tags = 0;
    Color4f tint{0.0f};
    int32_t count = 7;
    int32_t padded = 42;
    M33f transform{1.0f};
    int flaps = 0;
    Symbol m_target;

private:
    V2f m_size{0.0f};
};

// The order of these calls is the order in which the class lists its properties. It is also called
// a second time, after the registry has been emptied.
void registerCritter()
{
    PropertyRegistrar<Critter, Critter::Def> p("Critter");
    // The description is a list of key=value hints; precision=10 also sets how many decimals the
    // text form is printed with.
    p.field("speed", &Critter::speed, &Critter::Def::speed, "min=0 max=15 step=0.5 precision=10 ");
    // Writes go through setSize, so its limits hold for text, values, resets and transfers alike.
    // The quoted hint holds "max=3" on purpose, to check that the parser doesn't take it for a
    // limit.
    p.accessor("size", &Critter::size, &Critter::setSize, &Critter::Def::size, "hint='Body size, max=3 metres' visible=false");
    // An angle is stored in radians and read and written as text in degrees.
    p.field<PropertyType::Angle>("heading", &Critter::heading, &Critter::Def::heading);
    // The type id is given by number here. It makes the text form a label: 0 is "static", 1
    // "kinematic" and 2 "dynamic".
    p.field<55>("body", &Critter::body, &Critter::Def::body);
    p.field("tags", &Critter::tags, &Critter::Def::tags);
    p.field<PropertyType::Color4f>("tint", &Critter::tint, &Critter::Def::tint);
    p.def("autoCenter", &Critter::Def::autoCenter, "visible=false").unsaved();
    // A member has no saved twin, so its default is passed here instead of coming from the Def.
    p.member("count", &Critter::count, 7, "sync=false");
    p.member("padded", &Critter::padded, 0, "precision=5");
    p.member("transform", &Critter::transform, M33f(1.0f));
    p.ro("altitude", &Critter::altitude);
    p.wo("target", &Critter::setTarget);
    p.callback("flap", &Critter::flap);
}

// Shares one registration of Critter among all its tests. The helpers look up a property of the
// live class or of its Def by short name.
class Properties : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        PropertyManager::initTypes();
        Enum::preMain();
        registerCritter();
    }
    // The engine ends whole: the node's cached properties go with the registry.
    static void TearDownTestSuite() { KRN::Test::shutDownEngine(); }

    static PropertyManager* manager() { return Singleton<PropertyManager>::instance(); }
    // A misspelt name ends the program here instead of returning null, so callers use the result
    // unchecked.
    static PropertyBase* live(const char* name) { return manager()->getAsserted("Critter", name); }
    static PropertyBase* saved(const char* name) { return manager()->getAsserted("Critter::Def", name); }

    static std::vector<std::string> names(const char* className)
    {
        std::vector<PropertyBase*> list;
        manager()->getClassProperties(list, className);
        std::vector<std::string> out;
        for (PropertyBase* p : list)
            out.emplace_back(p->name().c_str());
        return out;
    }
};

} // namespace

TEST_F(Properties, FoundByFullNameByClassAndNameAndAsSavedTwin)
{
    PropertyBase* speed = manager()->get("Critter", "speed");
    ASSERT_NE(speed, nullptr);
    EXPECT_STREQ(speed->fullName().c_str(), "Critter.speed");
    EXPECT_EQ(manager()->get("Critter.speed"), speed);
    EXPECT_EQ(manager()->get(speed->fullName()), speed);
    PropertyBase* twin = manager()->getDef(speed);
    ASSERT_NE(twin, nullptr);
    EXPECT_STREQ(twin->fullName().c_str(), "Critter::Def.speed");
    // Neither a property without a Def member nor one that is itself a saved twin has a twin, and
    // both give null.
    EXPECT_EQ(manager()->getDef(live("altitude")), nullptr);
    EXPECT_EQ(manager()->getDef(twin), nullptr);
    EXPECT_EQ(manager()->get("Critter", "nothing"), nullptr);
    // The failed look-up above has to put the full name together, but must not leave it in the
    // symbol table.
    EXPECT_EQ(FindFixedSymbol("Critter.nothing"), EmptySymbol) << "a look-up interns nothing";
}

TEST_F(Properties, KeepRegistrationOrderPerClass)
{
    // autoCenter is missing because it has no live side, while the last six are missing from the
    // Def's list below.
    EXPECT_EQ(names("Critter"), (std::vector<std::string>{"speed", "size", "heading", "body", "tags", "tint", "count",
                                                          "padded", "transform", "altitude", "target", "flap"}));
    EXPECT_EQ(names("Critter::Def"),
              (std::vector<std::string>{"speed", "size", "heading", "body", "tags", "tint", "autoCenter"}));
    EXPECT_EQ(manager()->getNumClassProperties(FixedSymbolize("Critter::Def")), 7u);
}

TEST_F(Properties, LiveValuesReadAndWrittenByName)
{
    Critter c;
    live("speed")->setString(&c, "3.25");
    EXPECT_EQ(c.speed, 3.25f);
    // setSize takes the larger of each component and 0, so -1 becomes 0 and 4 stays.
    live("size")->setString(&c, "-1 4");
    EXPECT_EQ(c.size(), V2f(0.0f, 4.0f)) << "the setter's limits apply";
    EXPECT_EQ(live("size")->toString(&c), "0.0 4.0");
    // 90 degrees is half of pi, 1.5707964 in radians.
    live("heading")->setString(&c, "90");
    EXPECT_NEAR(c.heading, 1.5707964f, 1e-6f);
    EXPECT_EQ(live("heading")->toString(&c), "90.0");
    EXPECT_EQ(live("altitude")->toString(&c), "12.5");
    // The blanks around the text are trimmed when it becomes a symbol.
    live("target")->setString(&c, " nest ");
    EXPECT_EQ(c.m_target, Symbolize("nest"));

    // By reference, as property paths use them.
    float speed = 0.0f;
    // The value passes through an untyped pointer, so the variable must have the property's own
    // type.
    live("speed")->getValue(&c, &speed);
    EXPECT_EQ(speed, 3.25f);
    V2f size(5.0f, 6.0f);
    live("size")->setValue(&c, &size);
    EXPECT_EQ(c.size(), size);
}

TEST_F(Properties, SavedValuesTakeTheirTextForms)
{
    Critter::Def d;
    saved("body")->setString(&d, "kinematic");
    EXPECT_EQ(d.body, 1u);
    EXPECT_EQ(saved("body")->toString(&d), "kinematic");
    // The unknown text replaces the earlier 1 with 0 and is itself kept as a fixed symbol, as the
    // look-up below shows.
    saved("body")->setString(&d, "Kinematic-ish");
    EXPECT_EQ(d.body, 0u) << "an unknown label reads as 0";
    EXPECT_NE(FindFixedSymbol("Kinematic-ish"), EmptySymbol);
    EXPECT_EQ(saved("body")->toString(&d), "static");

    // The first is 2 to the power 32, one more than 32 bits can hold; the second is the largest
    // 64-bit value. Both must survive the trip without passing through a narrower type or a float.
    for (const char* text : {"4294967296", "18446744073709551615"}) {
        saved("tags")->setString(&d, text);
        EXPECT_EQ(saved("tags")->toString(&d), text);
    }
    EXPECT_EQ(d.tags, ~uint64_t{0});

    // Three numbers leave out the alpha, which then becomes 0 rather than keeping its earlier 1.
    saved("tint")->setString(&d, "0.5 0.25 1");
    EXPECT_EQ(d.tint, Color4f(0.5f, 0.25f, 1.0f, 0.0f));
    EXPECT_EQ(saved("tint")->toString(&d), "0.5 0.25 1.0 0.0") << "three decimals as a property";
}

TEST_F(Properties, PrecisionHintShapesTheText)
{
    Critter c;
    c.speed = 0.5f;
    EXPECT_EQ(live("speed")->format(), "%.10f");
    // The format alone would give 0.5000000000. Trailing zeros are dropped, but one decimal stays,
    // so 2 reads "2.0" and not "2".
    EXPECT_EQ(live("speed")->toString(&c), "0.5");
    c.speed = 2.0f;
    EXPECT_EQ(live("speed")->toString(&c), "2.0");
    c.speed = 1.0f / 3.0f;
    // A float can't hold one third exactly; ten decimals show the value it does hold.
    EXPECT_EQ(live("speed")->toString(&c), "0.3333333433");
    EXPECT_EQ(live("count")->format(), "%.1i");
    c.count = 42;
    EXPECT_EQ(live("count")->toString(&c), "42");
    // For an integer the precision is the least number of digits, so precision=5 pads 42 with
    // three zeros.
    EXPECT_EQ(live("padded")->toString(&c), "00042");
    EXPECT_EQ(saved("tags")->format(), "%.1u");
    // Room for three characters and the terminator: "00042" is cut to "000", and getString still
    // returns true.
    char cut[4];
    EXPECT_TRUE(live("padded")->getString(&c, cut, sizeof cut));
    EXPECT_STREQ(cut, "000");
}

TEST_F(Properties, HintsParsedFromTheDescription)
{
    PropertyBase* speed = live("speed");
    EXPECT_EQ(speed->getMin(), 0.0f);
    EXPECT_EQ(speed->getMax(), 15.0f);
    EXPECT_EQ(speed->getStep(), 0.5f);
    EXPECT_EQ(speed->getPrecision(), 10.0f);

    PropertyBase* size = live("size");
    EXPECT_EQ(size->hint(), "Body size, max=3 metres");
    EXPECT_EQ(size->getMax(), 99999.0f) << "a key inside the hint text is no hint";
    EXPECT_FALSE(size->visible());
    EXPECT_TRUE(size->sync());

    // Without hints the limits, step and precision fall back to these defaults, and the property
    // is visible and synced.
    PropertyBase* heading = live("heading"); // empty description
    EXPECT_EQ(heading->getMin(), -99999.0f);
    EXPECT_EQ(heading->getMax(), 99999.0f);
    EXPECT_EQ(heading->getStep(), 1.0f);
    EXPECT_EQ(heading->getPrecision(), 3.0f);
    EXPECT_TRUE(heading->visible());
    EXPECT_TRUE(heading->sync());
    EXPECT_EQ(heading->hint(), "");
    // The default step depends on the type: 0.1 for a colour, 1 for the angle above.
    EXPECT_EQ(saved("tint")->getStep(), 0.1f);

    PropertyBase* count = live("count");
    EXPECT_FALSE(count->sync());
    EXPECT_EQ(count->getStep(), 1.0f);
    EXPECT_EQ(count->getPrecision(), 0.0f);
}

TEST_F(Properties, KindsCarryTheirFlags)
{
    PropertyBase* altitude = live("altitude");
    EXPECT_TRUE(altitude->readOnly());
    EXPECT_FALSE(altitude->saved());
    // The blanks on both sides matter, since hints are found as whole words.
    EXPECT_NE(altitude->description().find(" readonly=true "), std::string::npos);
    // Hints that already say so are not told twice.
    for (const char* given : {"", "step=0.1", "readonly=true", "step=0.1 readonly=true "}) {
        const std::string hints = readOnlyHints(given);
        // The first and the last find agree only when the hint occurs at most once; hasWord below
        // shows that it is there and stands apart from its neighbours.
        EXPECT_EQ(hints.find("readonly=true"), hints.rfind("readonly=true")) << given;
        EXPECT_NE(hints.find(given), std::string::npos) << given;
        EXPECT_TRUE(StringUtils::hasWord(hints.c_str(), "readonly=true")) << given;
    }
    EXPECT_TRUE(live("target")->writeOnly());
    EXPECT_TRUE(live("flap")->isCallback());
    EXPECT_EQ(live("flap")->typeId(), PropertyType::Callback);
    EXPECT_TRUE(live("speed")->saved());
    EXPECT_TRUE(saved("speed")->saved());
    // unsaved() clears the flag even though the property belongs to a Def.
    EXPECT_FALSE(saved("autoCenter")->saved());
    EXPECT_FALSE(saved("autoCenter")->visible());
    EXPECT_EQ(saved("tint")->typeId(), PropertyType::Color4f);
    EXPECT_EQ(saved("body")->typeId(), 55);
}

TEST_F(Properties, KindsWithoutAValueOrTextChangeNothing)
{
    Critter c;
    // A marker value: it shows whether getString wrote to its output.
    std::string text = "kept";
    // Writing to a read-only property is ignored rather than fatal.
    live("altitude")->setString(&c, "99");
    EXPECT_EQ(live("altitude")->toString(&c), "12.5");
    EXPECT_FALSE(live("target")->getString(&c, text));
    EXPECT_FALSE(live("transform")->getString(&c, text));
    EXPECT_EQ(text, "kept");
    // A matrix has no text form in either direction, so the member stays the identity.
    live("transform")->setString(&c, "2 0 0 0 2 0 0 0 2");
    EXPECT_EQ(c.transform, M33f(1.0f));
    // A callback differs from the kinds above: it reports success, yet leaves the text as it was.
    EXPECT_TRUE(live("flap")->getString(&c, text));
    EXPECT_EQ(text, "kept");
    live("flap")->call(&c);
    // Calling a property that isn't a callback does nothing, so the count stays at 1.
    live("speed")->call(&c);
    EXPECT_EQ(c.flaps, 1);
}

TEST_F(Properties, DefaultsComparisonAndTransfer)
{
    Critter::Def d;
    std::vector<PropertyBase*> all;
    manager()->getClassProperties(all, "Critter::Def");
    // The defaults come from the Def's own initial values, so a fresh Def matches every one of
    // them, body at 2 included.
    for (PropertyBase* p : all)
        EXPECT_TRUE(p->isDefault(&d)) << p->fullName().c_str();

    Critter::Def changed;
    saved("speed")->setString(&changed, "4");
    EXPECT_FALSE(saved("speed")->isDefault(&changed));
    EXPECT_FALSE(saved("speed")->compare(&d, &changed));
    // Copies from the first object to the second: d takes the 4 that was set in changed.
    saved("speed")->transferValue(&changed, &d);
    EXPECT_TRUE(saved("speed")->compare(&d, &changed));
    saved("speed")->setToDefault(&d);
    EXPECT_EQ(d.speed, 1.5f);
    float fallback = 0.0f;
    // Writes the default to the given storage without needing an object.
    saved("speed")->defaultValue(&fallback);
    EXPECT_EQ(fallback, 1.5f);

    // The live twins default to the Def's values and transfer through the setter.
    Critter a, b;
    // The member starts at 0 0 and takes 2 1 from the Def, because the two were registered
    // together.
    live("size")->setToDefault(&a);
    EXPECT_EQ(a.size(), V2f(2.0f, 1.0f));
    EXPECT_TRUE(live("size")->isDefault(&a));
    EXPECT_FALSE(live("size")->compare(&a, &b));
    live("size")->transferValue(&a, &b);
    EXPECT_TRUE(live("size")->compare(&a, &b));
    // altitude was registered without a default, so it doesn't report its value as one.
    EXPECT_FALSE(live("altitude")->isDefault(&a));
}

TEST_F(Properties, SecondRegistrationKeepsTheFirst)
{
    // A repeated name keeps the first property with its hints, so min=5 is dropped. The class list
    // is still appended to, which is why it counts 2 entries for one property.
    struct Twice {
        float value = 0.0f;
    };
    PropertyRegistrar<Twice> first("Twice");
    first.member("value", &Twice::value, 1.0f);
    PropertyBase* kept = manager()->get("Twice", "value");
    PropertyRegistrar<Twice> second("Twice");
    second.member("value", &Twice::value, 2.0f, "min=5");
    EXPECT_EQ(manager()->get("Twice", "value"), kept);
    EXPECT_EQ(kept->getMin(), -99999.0f);
    EXPECT_EQ(manager()->getNumClassProperties(FixedSymbolize("Twice")), 2u) << "the class list names the first twice";
}

TEST_F(Properties, MissingPropertyIsFatalWhenAsserted)
{
    // EXPECT_DEATH runs the look-up in a child process, so the suite goes on after it. The empty
    // pattern accepts any message.
    EXPECT_DEATH(manager()->getAsserted("Critter", "wings"), "");
}

// Full names are put together on the stack up to a length; longer ones
// still find their properties and saved twins.
TEST_F(Properties, LongClassNamesFindTheirPropertiesAndTwins)
{
    // Local types with the least a twin needs: one live value and one saved value.
    struct Long {
        struct Def {
            float value = 0.0f;
        };
        float value = 0.0f;
    };
    // The suffixes lengthen the names further: 250 gives 256 characters with ".value" and 261 with
    // "::Def.value", so one class can have its two names on different sides of a limit.
    for (size_t length : {200u, 250u, 260u, 600u}) {
        const std::string className(length, 'L');
        PropertyRegistrar<Long, Long::Def> p(className.c_str());
        p.field("value", &Long::value, &Long::Def::value);
        PropertyBase* live = manager()->get(className.c_str(), "value");
        ASSERT_NE(live, nullptr) << length;
        EXPECT_EQ(std::string(live->fullName().c_str()), className + ".value");
        PropertyBase* twin = manager()->getDef(live);
        ASSERT_NE(twin, nullptr) << length;
        EXPECT_EQ(std::string(twin->fullName().c_str()), className + "::Def.value");
        // A miss must also work for a name of this length.
        EXPECT_EQ(manager()->get(className.c_str(), "other"), nullptr);
    }
}

// In a child process: emptying the registry would take the other tests'
// properties with it.
TEST_F(Properties, EmptiedRegistryFindsNothingUntilRegisteredAgain)
{
    // The child reports through its exit code, 0 only if both halves held. The fixed symbol taken
    // before the clear still serves as a key afterwards: it finds nothing at first, then the newly
    // registered property.
    EXPECT_EXIT(
        {
            const FixedSymbol fullName = FindFixedSymbol("Critter.speed");
            manager()->clear();
            const bool gone = !manager()->get("Critter", "speed") && !manager()->get(fullName) &&
                              !manager()->get("Critter::Def", "speed");
            registerCritter();
            PropertyBase* again = manager()->get("Critter", "speed");
            const bool back = again && manager()->get(fullName) == again && manager()->getDef(again) &&
                              manager()->getDef(again) == manager()->get("Critter::Def.speed");
            std::exit(gone && back ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
