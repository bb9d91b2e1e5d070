#pragma once
// The search for where a run finds what it reads (DataPaths: the content, the assets the build
// generated and the deployment configuration). Looked for at start, so a built binary copied or
// installed elsewhere still finds its data (see docs/scene-files.md, "Where the data lives").

#include <filesystem>
#include <string>
#include <vector>

#include "platform/services/data_paths.h"

namespace engine {

// A folder that holds content/, generated/ and config/ side by side, as an install does.
struct DataRoot {
    std::filesystem::path folder;
    std::string foundBy;
};

// What the search may look at; the real run fills it from the executable and the build.
struct DataSearch {
    std::filesystem::path contentOption;   // --content DIR ("" when not given)
    std::filesystem::path executableDir;   // "" when the platform cannot tell
    std::vector<DataRoot> installedRoots;  // beside the executable, then the install prefix
    std::filesystem::path buildDir;        // the build tree this binary was made in
    DataPaths source;                      // the development build's folders
};

// The first data root that holds content/scenes.json; otherwise the development build's
// folders. An executable inside its own build tree always takes the source tree, so an older
// install never shadows the content being worked on. --content replaces the content folder only.
DataPaths findDataFolders(const DataSearch& search);

// The search of this run: the executable's folder, `<exe>/../share/lab`, `<exe>`, the install
// prefix's share/lab, the source tree.
DataSearch dataSearchForThisRun(const std::filesystem::path& contentOption);

// The search of this run without --content, done once per process. defaultContentDir() and
// its kin add the LAB_CONTENT / LAB_GENERATED / LAB_DEPLOYMENT overrides.
const DataPaths& dataFolders();

} // namespace engine
