/*
 * Keeps label tables under numeric ids in a process-wide map that owns them, and looks up values
 * by label and labels by value. A start-up hook runs preMain, which fills the engine's tables
 * through getOrCreate and add; a shut-down hook runs postMain, which empties the map. The map is
 * built on first use, so a static initialiser elsewhere may register an enum before the hooks run.
 * An enum whose id is taken stays outside the map and belongs to its creator.
 */
#include "core/Enum.h"

#include "base/Fatal.h"
#include "base/Initializer.h"
#include "platform/os/Logger.h"

#include <cstdio>
#include <initializer_list>

namespace KRN {

// Owns the registered enums, so they are freed at exit even when the
// shut-down terminators never ran (tools, tests).
struct EnumRegistry {
    std::map<int32_t, Enum*> enums;

    ~EnumRegistry() { deleteAll(enums); }

    static void deleteAll(std::map<int32_t, Enum*>& registered)
    {
        std::map<int32_t, Enum*> doomed;
        // Swapped empty before the first delete, so a lookup during the loop finds nothing and no
        // destructor can change the map being walked.
        doomed.swap(registered);
        for (auto& [id, e] : doomed) {
            // With the flag cleared the destructor returns at once; otherwise it would go back to
            // enumRegistry(), whose static may itself be in destruction at exit.
            e->m_registered = false;
            delete e;
        }
    }
};

namespace {

std::map<int32_t, Enum*>& enumRegistry()
{
    static EnumRegistry instance;
    return instance.enums;
}

// The constant exists for its initialiser: evaluating the lambda during static initialisation is
// what adds the hooks.
const bool g_EnumHooked = [] {
    Initializer::AddStartupHook(&Enum::preMain, &Enum::postMain);
    return true;
}();

struct Label {
    const char* text;
    uint64_t value;
};

void addLabels(const char* name, int32_t id, std::initializer_list<Label> labels)
{
    Enum* e = Enum::getOrCreate(name, id);
    for (const Label& l : labels)
        e->add(l.text, l.value);
}

// Labels that run through a range of numbered names ("NUM0".."NUM9", "F1".."F15").
void addNumbered(Enum* e, const char* prefix, int first, int count, uint64_t firstValue)
{
    char label[32];
    // Label and value advance together: prefix "NUM", first 0, count 10 and firstValue 48 give
    // NUM0 = 48 up to NUM9 = 57.
    for (int i = 0; i < count; ++i) {
        std::snprintf(label, sizeof label, "%s%d", prefix, first + i);
        e->add(label, firstValue + static_cast<uint64_t>(i));
    }
}

void addKeys()
{
    Enum* keys = Enum::getOrCreate("Keys", 76);
    for (Label l : {Label{"BACKSPACE", 8}, {"TAB", 9}, {"RETURN", 13}, {"ESCAPE", 27}, {"SPACE", 32}, {"HASH", 35},
                    {"PLUS", 43}, {"COMMA", 44}, {"MINUS", 45}, {"DOT", 46}})
        keys->add(l.text, l.value);
    addNumbered(keys, "NUM", 0, 10, 48);
    char letter[2] = {0, 0};
    for (char c = 'A'; c <= 'Z'; ++c) {
        letter[0] = c;
        // The labels are capitals but the values are the lower-case codes: "A" stores 97 and "Z"
        // stores 122.
        keys->add(letter, static_cast<uint64_t>(c - 'A' + 'a'));
    }
    for (Label l : {Label{"DEL", 127}, {"UP", 273}, {"DOWN", 274}, {"RIGHT", 275}, {"LEFT", 276}, {"INS", 277},
                    {"HOME", 278}, {"END", 279}, {"PAGE_UP", 280}, {"PAGE_DOWN", 281}})
        keys->add(l.text, l.value);
    // F1 = 282 up to F15 = 296; one more would share 297 with LALT below.
    addNumbered(keys, "F", 1, 15, 282);
    for (Label l : {Label{"LALT", 297}, {"LCTRL", 298}, {"LSHFT", 299}, {"RALT", 300}, {"RCTRL", 301},
                    {"RSHFT", 302}, {"LBRACKET", 303}, {"RBRACKET", 304}, {"NONE", 305}, {"ANY", 9999}})
        keys->add(l.text, l.value);
}

void addJoyAxis()
{
    Enum* axis = Enum::getOrCreate("JoyAxis", 74);
    for (Label l : {Label{"Lx", 0}, {"Ly", 1}, {"Rx", 2}, {"Ry", 3}})
        axis->add(l.text, l.value);
    // Unknown4 to Unknown9 take the values 4 to 9, which fills the gap between Ry at 3 and DpadUp
    // at 10.
    addNumbered(axis, "Unknown", 4, 6, 4);
    for (Label l : {Label{"DpadUp", 10}, {"DpadRight", 11}, {"DpadDown", 12}, {"DpadLeft", 13}, {"L2", 14},
                    {"R2", 15}, {"L1", 16}, {"R1", 17}, {"Triangle", 18}, {"Circle", 19}, {"Cross", 20},
                    {"Square", 21}, {"AccX", 38}, {"AccY", 40}, {"AccXZ", 42}, {"None", 43}})
        axis->add(l.text, l.value);
}

} // namespace

Enum::Enum(const char* name, int32_t id) : m_name(FixedSymbolize(name)), m_id(id)
{
    // emplace leaves an existing entry alone, so `inserted` tells whether this enum got the id and
    // the map now owns it.
    auto [it, inserted] = enumRegistry().emplace(id, this);
    m_registered = inserted;
    if (!inserted)
        KRN_LOG("enum %d (%s) is registered already as %s", id, m_name.c_str(), it->second->m_name.c_str());
}

Enum::~Enum()
{
    if (!m_registered)
        return;
    auto it = enumRegistry().find(m_id);
    if (it != enumRegistry().end() && it->second == this)
        enumRegistry().erase(it);
}

Enum& Enum::add(FixedSymbol label, uint64_t value)
{
    m_labels[label] = value;
    return *this;
}

uint64_t Enum::getValue(FixedSymbol label) const
{
    // 0 is a real value too: in BodyType an unknown label reads the same as "static".
    auto it = m_labels.find(label);
    return it == m_labels.end() ? 0 : it->second;
}

FixedSymbol Enum::getLabel(uint64_t value) const
{
    // A linear search; when two labels share a value, pointer order decides between them, and that
    // can differ from run to run.
    for (const auto& [label, v] : m_labels)
        if (v == value)
            return label;
    return FixedSymbol();
}

Enum* Enum::get(int32_t id)
{
    auto it = enumRegistry().find(id);
    return it == enumRegistry().end() ? nullptr : it->second;
}

Enum* Enum::getAsserted(int32_t id)
{
    Enum* e = get(id);
    KRN_FATAL_IF(!e, "enum %d is not registered", id);
    return e;
}

Enum* Enum::getOrCreate(const char* name, int32_t id)
{
    if (Enum* e = get(id))
        return e;
    // The constructor enters the enum in the map, and get() has just shown the id to be free. For
    // an id already taken, `name` is ignored.
    return new Enum(name, id);
}

// Each table has an id of its own, so their order here is free. A repeated run stores the same
// values again and leaves labels added by others in place.
void Enum::preMain()
{
    addLabels("PulserKind", 70, {{"alpha", 0}, {"position x", 1}, {"position y", 2}, {"scale", 3}});
    addLabels("Conditional", 72, {{"equal", 0}, {"more than", 1}, {"less than", 2}, {"not equal", 3}});
    addLabels("BodyType", 55, {{"static", 0}, {"kinematic", 1}, {"dynamic", 2}});
    addLabels("ForceAdaption", 57, {{"none", 0}, {"mass", 1}, {"inertia", 2}});
    addLabels("Shape", 58,
              {{"Point", 1}, {"Line", 0}, {"Circle", 2}, {"CircleSquare", 3}, {"Square", 4}, {"CircleRim", 5},
               {"Path", 6}, {"PathShape", 7}, {"Triangle", 8}, {"Forcegrid", 9}});
    // The OpenGL blend factor codes.
    addLabels("BlendFactor", 63,
              {{"zero", 0}, {"one", 1}, {"src color", 768}, {"1 - src color", 769}, {"src alpha", 770},
               {"1 - src alpha", 771}, {"dst alpha", 772}, {"1 - dst alpha", 773}, {"dst color", 774},
               {"1 - dst color", 775}, {"src alpha saturate", 776}});
    addLabels("ControllerType", 59,
              {{"GamePad", 0}, {"WiiRemoteCore", 1}, {"WiiRemoteNunchuk", 2}, {"WiiRemoteClassicController", 3},
               {"WiiProController", 4}, {"WiiUGamePad", 5}, {"iPhone", 6}, {"None", 7}});
    addJoyAxis();
    addLabels("JoyButton", 73,
              {{"Select", 0}, {"L3", 1}, {"R3", 2}, {"Start", 3}, {"DpadUp", 4}, {"DpadRight", 5}, {"DpadDown", 6},
               {"DpadLeft", 7}, {"L2", 8}, {"R2", 9}, {"L1", 10}, {"R1", 11}, {"Triangle", 12}, {"Circle", 13},
               {"Cross", 14}, {"Square", 15}, {"PS", 16}, {"None", 17}});
    addKeys();
    addLabels("MouseButton", 75,
              {{"Left", 0}, {"Right", 1}, {"Middle", 2}, {"XButton1", 3}, {"XButton2", 4}, {"None", 5}});
    addLabels("Geometry", 69,
              {{"center", 0}, {"left", 1}, {"top", 2}, {"right", 3}, {"bottom", 4}, {"top left", 5},
               {"top right", 6}, {"bottom left", 7}, {"bottom right", 8}});
    // The engine's node tag bits; the game adds labels for lower bits.
    addLabels("Tags", 77,
              {{"dontFlip", 1ull << 59}, {"useSemipermeability", 1ull << 60}, {"semipermeable", 1ull << 61},
               {"singlesoftcollision", 1ull << 62}, {"softcollision", 1ull << 63}});
}

// Pointers kept from get() dangle after this, but the emptied map stays usable and getOrCreate
// would make fresh enums.
void Enum::postMain() { EnumRegistry::deleteAll(enumRegistry()); }

} // namespace KRN
