#pragma once
// LAB_TEST_LONG=1 (scripts/test.sh) runs the long modes of these tests.

#include <cstdlib>
#include <cstring>

namespace robustness {

inline bool longMode() {
    const char* v = std::getenv("LAB_TEST_LONG");
    return v && std::strcmp(v, "1") == 0;
}
inline int scaled(int ci, int long_) { return longMode() ? long_ : ci; }

} // namespace robustness
