// The beats of a bar's chords, from the cells of the chart they span.

#include <algorithm>
#include <cmath>

#include "formats/ireal/chart.h"

namespace quillbar::ireal::detail {

std::optional<std::vector<double>> fittedBeats(const std::vector<Cell>& entries, int beats) {
    const int counted = beats;
    const int n = static_cast<int>(entries.size());
    if (n > counted) {
        return std::nullopt;
    }
    if (n == 0) {
        return std::vector<double>();
    }
    int smallCount = 0;
    for (const Cell& entry : entries) {
        smallCount += entry.small ? 1 : 0;
    }
    // All small, or too few beats left for the large ones: every chord shares by its cells.
    const bool heedSmall = smallCount < n && counted - smallCount >= n - smallCount;
    const int shared = heedSmall ? counted - smallCount : counted;
    long cells = 0;
    for (const Cell& entry : entries) {
        cells += heedSmall && entry.small ? 0 : std::max(entry.cells, 1);
    }
    std::vector<int> units(entries.size(), 1);
    std::vector<double> rest(entries.size(), 0.0);
    std::vector<bool> shares(entries.size(), false);  // takes a part of the shared beats
    int total = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (heedSmall && entries[i].small) {
            total += 1;
            continue;
        }
        shares[i] = true;
        const double ideal = static_cast<double>(shared) * std::max(entries[i].cells, 1) /
                             static_cast<double>(cells);
        units[i] = std::max(1, static_cast<int>(std::floor(ideal)));
        rest[i] = ideal - units[i];
        total += units[i];
    }
    while (total > counted) {  // the one-beat floor took too much: from the longest, last first
        std::size_t longest = entries.size();
        for (std::size_t i = entries.size(); i-- > 0;) {
            if (shares[i] && units[i] > 1 &&
                (longest == entries.size() || units[i] > units[longest])) {
                longest = i;
            }
        }
        --units[longest];
        --total;
    }
    while (total < counted) {  // what is left: to the largest remainder, earliest first
        std::size_t best = entries.size();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (shares[i] && (best == entries.size() || rest[i] > rest[best])) {
                best = i;
            }
        }
        ++units[best];
        rest[best] -= 1.0;
        ++total;
    }
    std::vector<double> lengths;
    for (const int u : units) {
        lengths.push_back(static_cast<double>(u));
    }
    return lengths;
}

}  // namespace quillbar::ireal::detail
