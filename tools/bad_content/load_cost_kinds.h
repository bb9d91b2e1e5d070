#pragma once
// Kinds of bad content that cost the loader work or slip past a field's own check: a template
// library named a thousand times, an object with 50,000 children, a second component of a
// class an object holds once, and a reference to an object without the component the field
// needs. Each maker breaks `root` (a parsed scene file or library) in place and describes the
// case, or returns false when the file has no place for its fault.

#include <random>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/bad_content/bad_content.h"

namespace bad_content {

using KindMaker = bool (*)(nlohmann::ordered_json& root, std::mt19937_64& rng, Case& c);
const std::vector<KindMaker>& loadCostKinds();

} // namespace bad_content
