#include "limiter.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace soundgen {

void limitPeaks(std::vector<double>& left, std::vector<double>* right, int rate, double ceiling, bool loop) {
    const std::size_t n = left.size();
    if (n == 0) return;
    const auto ahead = std::max<std::size_t>(1, std::size_t(0.005 * rate)); // 5 ms
    const double release = std::exp(-1.0 / (0.08 * rate));                 // 80 ms
    auto at = [&](std::size_t i) { return loop ? i % n : std::min(i, n - 1); };
    std::vector<double> needed(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double peak = std::max(std::fabs(left[i]), right ? std::fabs((*right)[i]) : 0.0);
        needed[i] = peak > ceiling ? ceiling / peak : 1.0;
    }
    // The lowest gain needed over the next `ahead` frames (a sliding minimum)...
    std::vector<double> lowest(n);
    std::deque<std::size_t> window; // indices into the ring, gains increasing
    for (std::size_t i = 0; i < n + ahead; ++i) {
        const std::size_t k = i;
        while (!window.empty() && needed[at(window.back())] >= needed[at(k)]) window.pop_back();
        window.push_back(k);
        if (i + 1 < ahead) continue;
        const std::size_t start = i + 1 - ahead;
        while (window.front() < start) window.pop_front();
        if (start < n) lowest[start] = needed[at(window.front())];
    }
    // ...averaged over the frames before: the gain is down to it by the time the peak arrives.
    std::vector<double> gain(n);
    double sum = 0;
    // Before the start of a one-shot the gain is taken as already down for a peak at its start.
    auto before = [&](std::size_t i) { return loop ? lowest[(n - ahead % n + i) % n] : lowest[0]; };
    for (std::size_t i = 0; i < ahead; ++i) sum += before(i);
    for (std::size_t i = 0; i < n; ++i) {
        sum += lowest[i] - (i >= ahead ? lowest[i - ahead] : before(i));
        gain[i] = std::min(1.0, sum / double(ahead));
    }
    // The recovery, never above what the peaks allow; a loop runs it twice around for its seam.
    double g = gain[0];
    for (int pass = 0; pass < (loop ? 2 : 1); ++pass)
        for (std::size_t i = 0; i < n; ++i) {
            g = std::min(gain[i], g * release + (1 - release));
            if (pass == (loop ? 1 : 0)) {
                left[i] *= g;
                if (right) (*right)[i] *= g;
            }
        }
}

} // namespace soundgen
