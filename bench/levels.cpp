// Loading a generated level of 15,000 nodes, most of them made from a chain
// of templates, against TinyXML parsing the same files alone. The goal is a
// whole load (statistics, templates in passes, configuration, nodes with
// their components, init stages) within three times the bare parse.
#include "Korrin/SceneRegistration.h"
#include "base/Initializer.h"
#include "componentsystem/ComponentClass.h"
#include "core/NodeManager.h"
#include "core/SceneManager.h"
#include "core/tasks/TaskManager.h"
#include "gameflow/LevelState.h"
#include "gameflow/PackageManager.h"
#include "memory/HeapPolicy.h"
#include "platform/os/File.h"
#include "platform/os/System.h"
#include "utils/XmlUtils.h"

#include "TempFolder.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace KRN;

namespace {

// Carries data and no behaviour of its own, so what it adds to a load is creating the component
// and filling its properties from the XML.
class Mass : public Component {
    KRN_COMPONENT(Mass, Component, 0)
public:
    struct Def : Component::Def {
        // The defaults stand twice, here and in the component's own fields; keep the two in step
        // when changing one.
        float mass = 1.0f;
        V2f center{0.0f, 0.0f};
    };
    // Each property name is tied to a field of the component and to its counterpart in Def. The
    // names are the attribute names that generate() writes, so renaming one here means changing
    // the XML text too.
    static void declareProperties(ComponentProperties<Mass>& p)
    {
        p.field("mass", &Mass::mass, &Def::mass);
        p.field("center", &Mass::center, &Def::center);
    }
    float mass = 1.0f;
    V2f center{0.0f, 0.0f};
};

// Like Mass, data only; its four-part color gives the load a longer value to read than a single
// number.
class Glow : public Component {
    KRN_COMPONENT(Glow, Component, 0)
public:
    struct Def : Component::Def {
        V4f color{1.0f};
        float radius = 2.0f;
    };
    static void declareProperties(ComponentProperties<Glow>& p)
    {
        p.field("color", &Glow::color, &Def::color);
        p.field("radius", &Glow::radius, &Def::radius);
    }
    V4f color{1.0f};
    float radius = 2.0f;
};

KRN_REGISTER_COMPONENT(Mass)
KRN_REGISTER_COMPONENT(Glow)

constexpr int NodeCount = 15000;
// Each tree instance is a root with three sub-nodes.
constexpr int TreeNodes = 4;
// Three quarters of the nodes come from trees, in integer arithmetic: 15000 * 3 / 4 / 4 = 2812
// trees, which make 11248 nodes. The rocks and pebbles fill up the other 3752.
constexpr int Trees = NodeCount * 3 / 4 / TreeNodes;

Bench::TempFolder g_folder;
std::string g_root;
// Every file generate() writes, so that the bare parse reads the same input as the load. It stays
// empty until setUp() has run.
std::vector<std::string> g_files;
// Owns the state that each load describes through a bare pointer, so it has to outlive all the
// benchmark loops.
std::unique_ptr<LevelState> g_state;

void writeText(const std::string& path, const std::string& text)
{
    // The path must contain a slash: what stands before the last one is the folder to create ahead
    // of saving.
    const size_t slash = path.rfind('/');
    File::createDir(path.substr(0, slash).c_str());
    File::save(path.c_str(), text.data(), int(text.size()));
}

// Templates in a chain defined in reverse order across the files: the level
// load needs three passes for them.
void generate()
{
    g_root = g_folder.make("levels");
    const std::string data = g_root + "/data/Tarnvale/";
    const std::string global = g_root + "/data/global/";
    File::createDir((g_root + "/data").c_str());

    // OldTree refers to Tree, Tree to Plant, and Plant to nothing. Only Plant can be resolved at
    // first, then Tree, then OldTree, which gives the three passes.
    writeText(global + "levels/templates.xml", R"(<root>
	<node templateName="OldTree" ref="Tree" scale="1.5 1.5">
		<node name="crown">
			<Glow radius="4" />
		</node>
	</node>
</root>
)");
    // Tree brings the three named sub-nodes that TreeNodes counts along with the root. Adding or
    // removing one here means changing that constant, or the node total no longer comes out.
    writeText(data + "project.templates.xml", R"(<root>
	<node templateName="Tree" ref="Plant" rotation="0.1">
		<node name="trunk" scale="0.3 2">
			<Mass mass="40" center="0 1" />
		</node>
		<node name="crown" position="0 3">
			<Glow color="0.2 0.8 0.2 1" radius="3" />
		</node>
		<node name="roots" position="0 -1" />
	</node>
</root>
)");
    writeText(data + "levels/bench.templates.xml", R"(<root>
	<node templateName="Plant">
		<Mass mass="2" />
	</node>
</root>
)");

    std::string objects = "<root>\n";
    char line[512];
    int made = 0;
    for (int i = 0; i < Trees; ++i) {
        const char* kind = i % 3 == 0 ? "OldTree" : "Tree";
        // Every fifth tree overrides parts of its template. Tree 15 is an OldTree at "15 0" with a
        // Mass of 10 + 15 % 7 = 11. Its crown has the name of the template's crown and is counted
        // as that same node, so an overriding tree still adds four.
        if (i % 5 == 0)
            std::snprintf(line, sizeof line,
                          "\t<node name=\"tree%d\" ref=\"%s\" position=\"%d %d\">\n\t\t<node name=\"crown\" "
                          "rotation=\"0.3\" />\n\t\t<Mass mass=\"%d\" />\n\t</node>\n",
                          i, kind, i % 300, i / 300, 10 + i % 7);
        else
            std::snprintf(line, sizeof line, "\t<node name=\"tree%d\" ref=\"%s\" position=\"%d %d\" />\n", i, kind,
                          i % 300, i / 300);
        objects += line;
        made += TreeNodes;
    }
    // The rest: plain nodes with components, in groups of ten.
    for (int g = 0; made < NodeCount; ++g) {
        std::snprintf(line, sizeof line, "\t<node name=\"rock%d\" position=\"%d -5\">\n", g, g);
        objects += line;
        ++made;
        // Both limits are needed, as the nodes left over are not a multiple of ten: 375 full
        // groups make 3750 of the 3752, and the last group is a rock with a single pebble.
        for (int k = 0; k < 9 && made < NodeCount; ++k, ++made) {
            // k ends at 8, so k + 1 stays a single digit and "0.%d" gives masses from 0.1 to 0.9;
            // a tenth pebble would get 0.10, the same as the first.
            std::snprintf(line, sizeof line,
                          "\t\t<node name=\"pebble%d\" position=\"%d.5 0.25\" rotation=\"0.%d\">\n\t\t\t<Mass "
                          "mass=\"0.%d\" />\n\t\t\t<Glow radius=\"%d\" />\n\t\t</node>\n",
                          k, k, k, k + 1, k + 1);
            objects += line;
        }
        objects += "\t</node>\n";
    }
    objects += "</root>\n";
    writeText(data + "levels/bench.objects.xml", objects);
    writeText(data + "levels/bench.config.xml",
              "<root>\n\t<game>\n\t\t<trees value=\"" + std::to_string(Trees) + "\" />\n\t</game>\n</root>\n");
    char stats[256];
    // The component counts are upper bounds, not exact figures. Counting an overriding Mass once,
    // the level holds two per tree and one per pebble, 5624 + 3376 = 9000, and 2812 + 3376 = 6188
    // Glows. The node count is exact.
    std::snprintf(stats, sizeof stats,
                  "<root>\n\t<componentCounts>\n\t\t<Mass count=\"%d\" />\n\t\t<Glow count=\"%d\" />\n\t"
                  "</componentCounts>\n\t<nodeCount count=\"%d\" />\n</root>\n",
                  NodeCount, NodeCount, NodeCount);
    writeText(data + "project.stats.xml", stats);

    // A file added above must be listed here as well, or the load would be charged for reading it
    // while the parse is not.
    g_files = {data + "project.stats.xml", global + "levels/templates.xml", data + "project.templates.xml",
               data + "levels/bench.templates.xml", data + "levels/bench.config.xml",
               data + "levels/bench.objects.xml"};
}

void setUp()
{
    // Each benchmark calls setUp(), and the library may enter a benchmark function several times
    // while it settles the number of iterations, so the work is done on the first call only.
    static bool done = false;
    if (done)
        return;
    done = true;
    Initializer::Initialize();
    registerSceneParticipants();
    ComponentManager::init();
    // Cameras keep tasks.
    Singleton<TaskManager>::instance()->init(1024);
    generate();
    // The folder and the project name are set before the package below asks System for its paths.
    // The name matches the data/Tarnvale folder that generate() fills.
    System::setBundleResourceFolder(g_root);
    System::setProjectName("Tarnvale", "Tarnvale");

    Package p;
    p.name = FixedSymbolize("bench");
    p.dataFolder = System::projectResourcePath();
    p.globalFolder = System::globalResourcePath();
    p.core = true;
    PackageManager* packages = Singleton<PackageManager>::instance();
    packages->activate(packages->addPackage(p), false);
    g_state = std::make_unique<LevelState>(std::vector<FixedSymbol>{});
    g_state->setLevelName(FixedSymbolize("bench"));
}

// Returns how many files have a root element, six when all parse; the caller hands the sum to
// DoNotOptimize, which keeps the parsing from being dropped as unused.
double parseFiles()
{
    double roots = 0;
    for (const std::string& path : g_files) {
        TiXmlDocument document;
        XmlUtils::loadDocument(document, path.c_str(), false);
        roots += document.FirstChildElement() != nullptr;
    }
    return roots;
}

void LevelLoad(benchmark::State& state)
{
    setUp();
    SceneManager* scene = Singleton<SceneManager>::instance();
    for (auto _ : state) {
        scene->loadScene(describeScene(g_state.get()));
        state.PauseTiming();
        // Must match exactly: a template left unresolved or an overriding crown added as a fifth
        // node would change the total, and the time would be for a different level.
        if (NodeManager::numNodes() != NodeCount)
            state.SkipWithError("the level did not load whole");
        // Unloaded with the clock stopped, so the next iteration loads afresh and the teardown is
        // not measured.
        scene->unloadCurrentScene();
        state.ResumeTiming();
    }
    state.counters["nodes"] = NodeCount;
}
BENCHMARK(LevelLoad)->Unit(benchmark::kMillisecond);

// The same files read and parsed by TinyXML, and nothing else.
void ParseOnly(benchmark::State& state)
{
    setUp();
    for (auto _ : state) {
        for (const std::string& path : g_files) {
            TiXmlDocument document;
            if (!XmlUtils::loadDocument(document, path.c_str(), false))
                state.SkipWithError("a file did not parse");
            benchmark::DoNotOptimize(document.FirstChildElement());
        }
    }
}
BENCHMARK(ParseOnly)->Unit(benchmark::kMillisecond);

// Both in turn, each iteration: the ratio of the summed times holds even
// when the machine's speed drifts during the run.
void LoadOverParse(benchmark::State& state)
{
    setUp();
    SceneManager* scene = Singleton<SceneManager>::instance();
    using Clock = std::chrono::steady_clock;
    double load = 0, parse = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(parseFiles());
        // One reading ends the parse and starts the load, so nothing falls between the two spans.
        const auto t1 = Clock::now();
        scene->loadScene(describeScene(g_state.get()));
        const auto t2 = Clock::now();
        parse += std::chrono::duration<double>(t1 - t0).count();
        load += std::chrono::duration<double>(t2 - t1).count();
        state.PauseTiming();
        scene->unloadCurrentScene();
        state.ResumeTiming();
    }
    // The sums are in seconds: 0.5 s over 10 iterations is reported as 50 ms.
    state.counters["load_ms"] = 1000.0 * load / double(state.iterations());
    state.counters["parse_ms"] = 1000.0 * parse / double(state.iterations());
    // The goal is met at 3 or below; the test avoids dividing by zero when no parse time was
    // summed.
    state.counters["ratio"] = parse > 0 ? load / parse : 0;
}
BENCHMARK(LoadOverParse)->Unit(benchmark::kMillisecond);

} // namespace

// The game's heap policy, as its main sets it: the loads measured here free
// and take small blocks by the ten thousand.
int main(int argc, char** argv)
{
    KRN::HeapPolicy::mergeFreedBlocksAtOnce();
    benchmark::Initialize(&argc, argv);
    // Arguments the library did not recognise end the run with code 1 before anything is generated
    // or timed.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
