/*
 * Decides which content, generated assets and deployment file a run reads. dataSearchForThisRun()
 * gathers the candidates, findDataFolders() picks among them without asking SDL or the build
 * macros, and dataFolders() keeps the result for the process. The engine gets at it through a
 * callback registered during static initialization.
 */
#include "platform/app/data_folders.h"

#include <SDL.h>

#include <system_error>

namespace engine {
namespace {

bool holdsContent(const std::filesystem::path& root) {
    // With an error code, a folder that is missing or cannot be read counts as no content instead
    // of throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(root / "content" / "scenes.json", ec);
}

bool isInside(const std::filesystem::path& folder, const std::filesystem::path& parent) {
    if (folder.empty() || parent.empty()) return false;
    std::error_code ec;
    const auto a = std::filesystem::weakly_canonical(folder, ec);
    if (ec) return false;
    const auto b = std::filesystem::weakly_canonical(parent, ec);
    if (ec) return false;
    // Compared by path component, symlinks resolved: for parent /b/lab, /b/lab/bin gives "bin"
    // (inside), /b/lab2 gives "../lab2" (outside), and the parent itself gives "." (inside).
    const auto rel = a.lexically_relative(b);
    return !rel.empty() && *rel.begin() != "..";
}

std::filesystem::path executableDir() {
    // SDL knows where the program lies on every platform it runs on, symlinks resolved.
    char* base = SDL_GetBasePath();
    if (!base) return {};
    std::filesystem::path dir = base;
    SDL_free(base);
    return dir;
}

} // namespace

DataPaths findDataFolders(const DataSearch& search) {
    DataPaths found = search.source;
    if (isInside(search.executableDir, search.buildDir)) {
        found.foundBy = "the source tree of the build the program lies in";
    } else {
        found.foundBy = "the source tree (no installed content found)";
        for (const DataRoot& root : search.installedRoots) {
            if (root.folder.empty() || !holdsContent(root.folder)) continue;
            // Replaces all the paths together, so content and assets never come from different
            // roots here; the first match wins.
            found = {root.folder / "content", root.folder / "generated", root.folder / "config" / "deployment.json",
                     root.foundBy};
            break;
        }
    }
    if (!search.contentOption.empty()) {
        found.content = search.contentOption;
        found.foundBy = "--content";
    }
    return found;
}

DataSearch dataSearchForThisRun(const std::filesystem::path& contentOption) {
    DataSearch s;
    s.contentOption = contentOption;
    s.executableDir = executableDir();
    if (!s.executableDir.empty()) {
        // lexically_normal() folds the ".." by text alone: /opt/bin with ../share/lab becomes
        // /opt/share/lab.
        s.installedRoots.push_back({(s.executableDir / LAB_INSTALL_DATA_FROM_BIN).lexically_normal(),
                                    "installed beside the program"});
        s.installedRoots.push_back({s.executableDir, "beside the program"});
    }
    s.installedRoots.push_back({LAB_INSTALL_DATA_DIR, "the install prefix"});
    s.buildDir = LAB_BUILD_DIR;
    s.source = developmentDataPaths();
    return s;
}

const DataPaths& dataFolders() {
    static const DataPaths folders = findDataFolders(dataSearchForThisRun({}));
    return folders;
}

namespace {
// The engine reads its data where this search found it (see platform/services/data_paths.h).
[[maybe_unused]] const bool g_dataPathsFromSearch = [] {
    // Only the callback is handed over here; the search itself waits for the first dataFolders()
    // call.
    setDataPathsSource([] { return dataFolders(); });
    return true;
}();
} // namespace

} // namespace engine
