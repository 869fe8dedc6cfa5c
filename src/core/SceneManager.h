#pragma once

#include "base/Singleton.h"
#include "base/Symbol.h"
#include "core/SceneDescription.h"
#include "core/SceneParticipants.h"
#include "core/SceneResourceSource.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

class TiXmlDocument;
class TiXmlElement;

namespace KRN {

// Turns a scene description into a running scene and back. Game flow
// describes the scene (the level's names, the active package's folders, the
// save user) when a level is entered or saved.
//
// A level is data: scene files of five kinds in four scopes, read in scope
// order global, project, each environment of the level, level:
//
//     kind        global (global folder)     project (data folder)   environment / level (data folder)
//     objects     levels/objects.xml         project.objects.xml     environments/<env>.objects.xml, levels/<level>.objects.xml
//     templates   levels/templates.xml       project.templates.xml   ... .templates.xml
//     config      levels/config.xml          project.config.xml      ... .config.xml
//     resources   levels/resources.xml       project.resources.xml   ... .resources.xml
//     sync        -                          -                       levels/<level>.sync.xml (the level's persistent roots)
//
// The folders are the description's (the active package's). Level and
// environment names become parts of file names and must be plain names (no
// separator, no ".."); a file of another name is never read or written.
//
// Files of a shipped package are the game's own data: one that is not
// well-formed XML stops the program with the parse error. Files of any other
// package are outside input: a malformed one is logged with its name and
// skipped whole.
class SceneManager : public SceneResourceSource {
public:
    SceneManager() = default;
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;
    ~SceneManager() override;

    // How far the current scene has come. Nodes created later are brought
    // to the init stage the scene has reached.
    enum SceneState { SceneLoading = 0, SceneObjectsLoaded = 1, SceneStarting = 2, SceneRunning = 3, SceneUnloading = 4 };

    int sceneState() const { return m_sceneState; }
    void setSceneState(int state) { m_sceneState = state; }
    // The scene being loaded or last loaded; null before the first load and
    // once the object it was described from is gone.
    const SceneDescription* currentScene() const { return m_current ? &*m_current : nullptr; }
    // The object a scene was described from is being deleted: the scene no
    // longer refers to it (the game's states are rebuilt when a package is
    // activated).
    void forgetScene(const void* owner)
    {
        if (m_current && m_current->owner == owner)
            m_current.reset();
    }

    // Loads a level: statistics, resources, pools, templates, configuration
    // and user options, nodes of every scope, the saved progress, init stage
    // 3 and "levelLoaded", in the order of SceneStep::loadOrder. Stops early
    // when the application is told to quit.
    void loadScene(const SceneDescription& scene);
    // "unloadLevel" first, then actions, tasks, level configuration,
    // templates, temporary property references, nodes, events, sound and
    // the level's interned names (SceneStep::unloadOrder).
    void unloadCurrentScene();
    // Writes every scene file of the level (the editor's save). Refused while
    // a save user is set (editor notification) and for a package that may not
    // be edited (the new-package dialog is asked for); otherwise the save
    // user's state is reset first (resetSaveUser). True when it wrote
    // every file; a file that cannot be written is logged, the others are
    // still written, one editor error names the files, and the result is
    // false.
    bool saveScene(const SceneDescription& scene);
    // The resource files of every scope; an empty kind means all kinds,
    // another only that kind's elements and manager.
    void loadResources(const SceneDescription& scene, FixedSymbol kind);
    // The folder of a resource kind for a scope, ending with a slash: in the
    // package of the scene being loaded or saved, else of the current scene
    // (packageFolder), or in the application's resource folder. With no
    // scene at all there is no package: the application's folder either way.
    std::string resourcePath(FixedSymbol scope, FixedSymbol kind, bool packageFolder) const override;
    // loadResources of the current level for one kind; false when no level
    // has been loaded (the animation manager's reload).
    bool reloadResources(FixedSymbol kind) override;
    // The path of a scene file: folder and name for "global" and "project";
    // folder, "levels/", the level name, ".", the file word and ".xml" for
    // "level"; folder, "environments/", the scope, ".", the file word and
    // ".xml" for an environment. Empty when the level or environment name is
    // not a plain name.
    std::string getFilePath(const char* fileWord, const char* folder, const char* name, FixedSymbol scope) const;
    // Reads a scene file of a package, a user package's when userData (see
    // the class comment on malformed files). False for a missing or skipped
    // file.
    bool readSceneFile(TiXmlDocument& document, const char* path, bool logMissing, bool userData) const;

    // Unloads the current scene (application shut-down).
    void shutdown();
    // The statistics dump a full component pool asks for; writes nothing.
    void dumpStats() {}

    // The fixed names of the scopes and of the resource kinds.
    static FixedSymbol globalScope();
    static FixedSymbol projectScope();
    static FixedSymbol levelScope();

private:
    struct ScopeFile {
        FixedSymbol scope;
        std::string path;
    };
    // The files of one kind in scope order; unreadable names are left out.
    std::vector<ScopeFile> sceneFiles(const SceneDescription& scene, const char* fileWord,
                                      bool withGlobalAndProject) const;
    std::string resourcePath(const SceneDescription* scene, FixedSymbol scope, FixedSymbol kind,
                             bool packageFolder) const;
    // "project.stats.xml" of the project resource folder; false without one.
    bool readStatistics(TiXmlDocument& document) const;
    // Registers the render masks and the saved pool sizes; returns the node
    // pool's size.
    unsigned int applyStatistics(const TiXmlDocument& document) const;
    struct LoadRun;
    // False when the load is to stop here.
    bool runLoadStep(SceneStep::Id step, LoadRun& run);
    void loadTemplates(const SceneDescription& scene, unsigned int nodePoolSize);
    // False when the file had to be written and could not be.
    bool saveToXml(int kind, const char* folder, const char* name, FixedSymbol scope);

    int m_sceneState = SceneLoading;
    std::optional<SceneDescription> m_current;
    // The scene a load or save is working on (the resource managers ask for
    // its folders meanwhile).
    const SceneDescription* m_working = nullptr;
    // Scene files of the current level that exist but could not be read.
    mutable std::set<std::string> m_unreadFiles;
    // Files the running save could not write.
    std::vector<std::string> m_unwrittenFiles;
};

} // namespace KRN
