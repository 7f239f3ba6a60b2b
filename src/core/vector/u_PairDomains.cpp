#include "vector/u_PairDomains.h"

#include "base/u_Workers.h"
#include "geometry/u_PairEdges.h"

#include <algorithm>

namespace {

struct TMeeting
{
    std::uint32_t First, Second, Leaf;
    bool operator<(const TMeeting &o) const
    {
        return First != o.First ? First < o.First : Second != o.Second ? Second < o.Second : Leaf < o.Leaf;
    }
};

// In runs of leaves, so that the threads do not take turns at every one; a
// second thread from about 4 ms of work (a leaf's pairs take about 1 us).
constexpr std::size_t Run = 256;
constexpr double LeavesPerThread = 4000;
// Sorting a first seed's meetings takes some 20 ns each.
constexpr double MeetingsPerThread = 200000;

} // namespace

TPairDomains FindPairDomains(const TSquareTree &tree, const std::vector<TPlaneSite> &sites)
{
    const std::vector<TSquareTree::TLeaf> &leaves = tree.Leaves();
    const std::size_t runs = (leaves.size() + Run - 1) / Run;
    std::vector<std::vector<TMeeting>> found(runs);
    ForEachInParallel(runs, WorkersFor(static_cast<double>(leaves.size()), LeavesPerThread),
                      [&](unsigned, std::size_t run) {
                          for (std::size_t k = run * Run; k < std::min(leaves.size(), (run + 1) * Run); ++k) {
                              const TSquareTree::TLeaf &leaf = leaves[k];
                              const std::vector<std::uint32_t> &c = leaf.Candidates;
                              for (std::size_t i = 0; i < c.size(); ++i) {
                                  for (std::size_t j = i + 1; j < c.size(); ++j) {
                                      if (MayBorderIn(sites[c[i]], sites[c[j]], leaf.Rect))
                                          found[run].push_back({c[i], c[j], static_cast<std::uint32_t>(k)});
                                  }
                              }
                          }
                      });
    // In the order of the pairs, then of the leaves: by the first seed in
    // one pass, then each first seed's few meetings on their own.
    std::vector<std::size_t> start(sites.size() + 1, 0);
    for (const std::vector<TMeeting> &f : found) {
        for (const TMeeting &m : f)
            ++start[m.First + 1];
    }
    for (std::size_t i = 0; i < sites.size(); ++i)
        start[i + 1] += start[i];
    std::vector<TMeeting> all(start.back());
    {
        std::vector<std::size_t> next(start.begin(), start.end() - 1);
        for (std::vector<TMeeting> &f : found) {
            for (const TMeeting &m : f)
                all[next[m.First]++] = m;
            std::vector<TMeeting>().swap(f);
        }
    }
    ForEachInParallel(sites.size(), WorkersFor(static_cast<double>(all.size()), MeetingsPerThread),
                      [&](unsigned, std::size_t i) {
                          std::sort(all.begin() + static_cast<std::ptrdiff_t>(start[i]),
                                    all.begin() + static_cast<std::ptrdiff_t>(start[i + 1]));
                      });

    TPairDomains domains;
    domains.Leaves.reserve(all.size());
    domains.Pairs.reserve(all.size());
    for (std::size_t begin = 0; begin < all.size();) {
        std::size_t end = begin;
        while (end < all.size() && all[end].First == all[begin].First && all[end].Second == all[begin].Second)
            domains.Leaves.push_back(all[end++].Leaf);
        domains.Pairs.push_back(
            {all[begin].First, all[begin].Second, static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end)});
        begin = end;
    }
    return domains;
}
