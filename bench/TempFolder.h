#pragma once

// A benchmark's files go to a folder of its own below the system's temporary
// folder, removed when the process ends: a run never touches the player's
// files, nor leaves its own behind.

#include "platform/os/File.h"
#include "platform/os/System.h"

#include <cstdlib>
#include <string>

namespace KRN::Bench {

class TempFolder {
public:
    TempFolder() = default;
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder()
    {
        if (!m_path.empty())
            File::removeDir(m_path.c_str(), true);
    }

    // Makes the folder "krn-bench-<name>-XXXXXX"; empty when it cannot.
    const std::string& make(const char* name)
    {
        std::string pattern = System::getTempPath() + "krn-bench-" + name + "-XXXXXX";
        if (mkdtemp(pattern.data()))
            m_path = pattern;
        return m_path;
    }

    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace KRN::Bench
