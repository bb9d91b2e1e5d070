#pragma once
// Where a run's data lies: the content, the assets the build generated and the deployment
// configuration. The program's driver looks for them at start (platform/app/data_folders.h) and
// hands its answer over here; a program without a driver (the tests, the benchmarks) takes the
// development build's folders.

#include <filesystem>
#include <functional>
#include <string>

namespace engine {

struct DataPaths {
    std::filesystem::path content;        // scenes.json and the scene files
    std::filesystem::path generated;      // textures and sounds the build made
    std::filesystem::path deploymentFile; // config/deployment.json
    std::string foundBy;                  // which rule chose `content`, for the log
};

// The source tree's content and config, the build tree's generated assets.
DataPaths developmentDataPaths();

// The driver's search; asked at every dataPaths() call, so it may find them lazily.
void setDataPathsSource(std::function<DataPaths()> source);
DataPaths dataPaths();

} // namespace engine
