// A level of the user package, through the real level load: its templates,
// objects and configuration files (the input's three parts), loaded, saved
// by the editor's scene save and loaded again. The reloaded level must equal
// the first one, and a file the load could not read must be left as it was.
#include "harnesses/Engine.h"
#include "harnesses/Harness.h"

#include "common/TreeDescription.h"
#include "componentsystem/ComponentClass.h"
#include "core/ConfigurationManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/NodeServices.h"
#include "core/SceneManager.h"
#include "core/tasks/TaskManager.h"
#include "gameflow/LevelState.h"
#include "utils/XmlUtils.h"

#include <tinyxml.h>

namespace KRN::Fuzz {

// A component with saved fields of many kinds.
class FuzzBox : public Component {
    KRN_COMPONENT(FuzzBox, Component, 0)
public:
    struct Def : Component::Def {
        float weight = 1.0f;
        V2f size{1.0f, 1.0f};
        int32_t slots = 2;
        bool open = false;
        float turn = 0.0f;
        std::string text;
        Symbol label;
        std::vector<Symbol> tags;
    };
    static void declareProperties(ComponentProperties<FuzzBox>& p)
    {
        p.field("weight", &FuzzBox::weight, &Def::weight);
        p.field("size", &FuzzBox::size, &Def::size);
        p.field("slots", &FuzzBox::slots, &Def::slots);
        p.field("open", &FuzzBox::open, &Def::open);
        p.field<PropertyType::Angle>("turn", &FuzzBox::turn, &Def::turn);
        p.field("text", &FuzzBox::text, &Def::text);
        p.field("label", &FuzzBox::label, &Def::label);
        p.field("tags", &FuzzBox::tags, &Def::tags);
    }
    float weight = 1.0f;
    V2f size{1.0f, 1.0f};
    int32_t slots = 2;
    bool open = false;
    float turn = 0.0f;
    std::string text;
    Symbol label;
    std::vector<Symbol> tags;
};

KRN_REGISTER_COMPONENT(FuzzBox)

namespace {

const char* const Files[] = {"levels/alpha.templates.xml", "levels/alpha.objects.xml", "levels/alpha.config.xml"};

// The level's configuration as the save writes it.
std::string describeConfiguration()
{
    return printedRoot([](TiXmlElement* root) {
        Singleton<ConfigurationManager>::instance()->saveToXml(root, SceneManager::levelScope());
    });
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A node without a name is named by its handle, which another load gives
// another generation: such names (a run of nine or more digits between the
// start of the text or of a line, a space or a dot and a space or a dot; an
// unnamed root starts its line) become "#" and are
// left out of the comparison. Written out: a regular expression took a
// quarter of the harness's time.
std::string maskHandleNames(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const bool afterBoundary = i == 0 || text[i - 1] == '\n' || text[i - 1] == ' ' || text[i - 1] == '.';
        if (!afterBoundary || !isDigit(text[i])) {
            out += text[i++];
            continue;
        }
        size_t end = i;
        while (end < text.size() && isDigit(text[end]))
            ++end;
        if (end - i >= 9 && end < text.size() && (text[end] == ' ' || text[end] == '.'))
            out += '#';
        else
            out.append(text, i, end - i);
        i = end;
    }
    return out;
}

// The node's scale, live and as saved.
void setScales(Node* node, V2f scale)
{
    node->setScale(scale);
    if (Node::Def* def = node->savedDef())
        def->scale = scale;
}

// A save writes no scale that leaves a body without shape: the level read
// back holds the sound scale such a node was saved with. Each is judged
// from the scales as loaded, as the save judges them. Gives back the
// nodes changed, with their scales as loaded.
std::vector<std::pair<Node*, V2f>> takeSavedScales()
{
    std::vector<std::pair<Node*, V2f>> loaded, sound;
    const auto soundScale = NodeServices::physicsBody().soundScale;
    if (!soundScale)
        return loaded;
    const auto visit = [&](const auto& self, Node* node) -> void {
        if (node->holdsBody())
            if (const V2f s = soundScale(node, node->scale()); s != node->scale()) {
                loaded.emplace_back(node, node->scale());
                sound.emplace_back(node, s);
            }
        for (Node* child : node->children())
            self(self, child);
    };
    for (Node* root : NodeManager::orderedRootNodes())
        visit(visit, root);
    for (const auto& [node, s] : sound)
        setScales(node, s);
    return loaded;
}

// Unique objects are saved apart and come back after the level's other roots.
std::string describeLevel()
{
    return maskHandleNames(Test::describeTree(Test::RootOrder::AsSaved)) + describeConfiguration();
}

// Whether the engine could have read the file: well-formed, with a root
// element, parsed as the engine parses (bytes that are not UTF-8 read as
// U+FFFD; plain TinyXML would take such a byte as the lead of a sequence and
// swallow the quote after it).
bool readable(const std::string& content)
{
    TiXmlDocument document;
    return XmlUtils::parseText(document, content.data(), content.size()) && document.FirstChildElement();
}

std::string runScene(const uint8_t* data, size_t size)
{
    startEngine();
    clearData();
    const std::vector<std::string> parts = splitParts(data, size, 3);
    for (size_t i = 0; i < parts.size(); ++i)
        writeData(Files[i], parts[i]);

    SceneManager* scenes = Singleton<SceneManager>::instance();
    // An unload kills the level's tasks; the game's next frame deletes them.
    auto unload = [scenes] {
        scenes->unloadCurrentScene();
        Singleton<TaskManager>::instance()->update();
    };
    scenes->loadScene(describeScene(level()));
    const std::vector<std::pair<Node*, V2f>> loaded = takeSavedScales();
    const std::string first = describeLevel();
    for (const auto& [node, s] : loaded)
        setScales(node, s);
    scenes->saveScene(describeScene(level()));
    std::string failure;
    for (size_t i = 0; i < parts.size(); ++i)
        if (!readable(parts[i]) && readFileBytes(dataPath(Files[i])) != parts[i])
            failure += std::string("the save rewrote ") + Files[i] + ", which the load could not read\n";
    unload();
    scenes->loadScene(describeScene(level()));
    const std::string second = describeLevel();
    unload();
    if (first != second)
        failure += "saving and loading again changed the level:\n--- loaded\n" + first + "--- after the save\n" + second;
    return failure;
}

RegisterHarness scene("scene", runScene);

} // namespace

} // namespace KRN::Fuzz
