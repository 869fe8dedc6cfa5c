/*
 * Remembers the user's name and restores a level's saved progress, by reading the level's scene
 * file and having NodeManager create a node from each child of its root element.
 * m_levelProgressLoaded tells whether the latest load succeeded.
 */
#include "core/SavegameManager.h"

#include "core/NodeManager.h"
#include "core/SceneManager.h"
#include "core/gameManagement/LevelState.h"
#include "core/gameManagement/PackageManager.h"
#include "platform/System.h"

#include <tinyxml.h>

namespace KRN {

void SavegameManager::init() { m_user = System::username(); }

bool SavegameManager::loadLevelProgress(const LevelState* level)
{
    // Cleared first, so a null level or an unreadable file does not leave the previous level's
    // success standing.
    m_levelProgressLoaded = false;
    if (!level)
        return false;
    SceneManager* scene = Singleton<SceneManager>::instance();
    const std::string path = scene->getFilePath("sync", Singleton<PackageManager>::instance()->currentDataFolder().c_str(),
                                                level->levelName().c_str(), SceneManager::levelScope());
    TiXmlDocument document;
    if (!scene->readSceneFile(document, path.c_str(), false))
        return false;
    const TiXmlElement* root = document.FirstChildElement();
    // A document without a root creates no nodes but still counts as loaded.
    for (const TiXmlElement* e = root ? root->FirstChildElement() : nullptr; e; e = e->NextSiblingElement())
        NodeManager::createFromXml(e, SceneManager::levelScope());
    m_levelProgressLoaded = true;
    return true;
}

void SavegameManager::resetUser() { m_levelProgressLoaded = false; }

} // namespace KRN
