/*
 * Gives a test a directory named after process, test and label, emptied at construction and
 * removed at destruction. Two objects with the same label in one test share a path, so the second
 * would wipe the first one's files.
 */
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace testing_support {

namespace {

std::string runningTestName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!info) return "outside_a_test";
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    // A slash would turn the name into nested directories: "Ways/Load" becomes "Ways_Load".
    for (char& c : name)
        if (c == '/') c = '_'; // parameterised tests
    return name;
}

} // namespace

ScratchDir::ScratchDir(std::string_view label)
    : m_path(std::filesystem::temp_directory_path() /
             ("lab_" + std::to_string(::getpid()) + "_" + runningTestName() + "_" + std::string(label))) {
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
}

ScratchDir::~ScratchDir() {
    std::error_code ignored; // a test that failed half-way must still not throw from here
    std::filesystem::remove_all(m_path, ignored);
}

} // namespace testing_support
