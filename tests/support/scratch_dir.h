#pragma once
// A directory of a test's own under the system's temporary folder. ctest runs tests side by side,
// often two presets at once, so a fixed name would let one test delete another's files mid-run.

#include <filesystem>
#include <string_view>

namespace testing_support {

class ScratchDir {
public:
    // Empty and named after the process, the running test and `label`.
    explicit ScratchDir(std::string_view label);
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

} // namespace testing_support
