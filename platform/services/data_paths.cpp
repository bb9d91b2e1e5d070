#include "platform/services/data_paths.h"

namespace engine {
namespace {
// A function's own static: drivers set it from their static initialisers.
std::function<DataPaths()>& source() {
    static std::function<DataPaths()> s;
    return s;
}
} // namespace

DataPaths developmentDataPaths() {
    return {LAB_CONTENT_DIR, LAB_GENERATED_DIR, LAB_DEPLOYMENT_FILE, "the development build"};
}

void setDataPathsSource(std::function<DataPaths()> s) { source() = std::move(s); }

DataPaths dataPaths() { return source() ? source()() : developmentDataPaths(); }

} // namespace engine
