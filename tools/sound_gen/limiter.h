#pragma once
// A look-ahead peak limiter for rendered songs: the gain falls ahead of a peak so no sample
// passes the ceiling, then recovers. Offline, over the whole clip; a loop is limited as a ring,
// so its seam stays seamless.

#include <vector>

namespace soundgen {

// Limits `left` (and `right`, if given) in place to `ceiling` (linear, 0..1).
void limitPeaks(std::vector<double>& left, std::vector<double>* right, int rate, double ceiling, bool loop);

} // namespace soundgen
