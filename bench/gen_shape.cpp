/*
 * Builds a whole registry in memory from two counts and an arrangement, drawing on one generator
 * with a fixed seed. Make() names the RAs, grows the tree, then goes over the finished node list
 * to number the records, fill them in and choose the sample OIDs. Nodes refer to each other by
 * index in one growing vector with the root at 0, so an index stays valid while nodes are added,
 * but a reference may not. A Shaper is good for one Make() call, since the result is moved out of
 * it.
 */
#include "gen_shape.h"

#include "gen_random.h"

#include <algorithm>
#include <string>
#include <utility>

namespace nodaria::bench {

namespace {

// Nodes at this depth are created but not grown further, so the random subtrees end here.
constexpr int kMaxDepth = 10;

const char* const kRaFirst[] = {"NORTH",   "SOUTH",   "EAST",   "WEST",     "ALPINE",
                                "COASTAL", "CENTRAL", "UNITED", "GLOBAL",   "OPEN",
                                "CIVIC",   "POLAR",   "RIVER",  "SUMMIT",   "HARBOR",
                                "PRAIRIE", "DELTA",   "CANYON", "MERIDIAN", "ORBIT"};
const char* const kRaSecond[] = {"REGISTRY", "STANDARDS", "INSTITUTE", "LABS",       "NETWORKS",
                                 "SYSTEMS",  "AUTHORITY", "COUNCIL",   "FOUNDATION", "WORKS",
                                 "TELECOM",  "ARCHIVES",  "AGENCY",    "UNION",      "GROUP",
                                 "OFFICE",   "BUREAU",    "ALLIANCE",  "DESK",       "TRUST"};

// The steps run in this order on one random stream: any change to it changes every registry.
class Shaper {
public:
    Shaper(int oidCount, int raCount, Shape shape)
        : n_(oidCount), ras_(raCount), kind_(shape), rnd_(kGeneratorSeed) {}

    RegistryShape Make() {
        MakeRaNames();
        if (kind_ == Shape::Enterprise)
            MakeEnterpriseTree();
        else
            MakeTree();
        NumberFiles();
        DecideContent();
        PickSamples();
        return std::move(shape_);
    }

private:
    std::vector<GenNode>& nodes() { return shape_.nodes; }
    // Leaves out the root, so it compares directly with n_; the root must already be in place.
    int Total() const { return static_cast<int>(shape_.nodes.size()) - 1; }

    // The push_back may move every node, so the parent is looked up again by index afterwards.
    // Children are listed in call order, so callers pass ascending arcs.
    int AddChild(int parent, int arc) {
        GenNode child;
        child.parent = parent;
        child.depth = nodes()[parent].depth + 1;
        // The root's OID is empty, so its child 1 becomes "1" without a leading dot, and child 3
        // of that "1.3".
        child.oid = nodes()[parent].oid.empty() ? std::to_string(arc)
                                                : nodes()[parent].oid + "." + std::to_string(arc);
        nodes().push_back(std::move(child));
        const int index = static_cast<int>(nodes().size()) - 1;
        nodes()[parent].children.push_back(index);
        return index;
    }

    // Gives the node k children with distinct ascending arcs (so CHLD lines come out in arc
    // order); forced, when not -1, is one of them. Returns the index of the forced child.
    int Expand(int node, int k, int forced = -1) {
        const GenNode& n = nodes()[node];
        // Three candidate arcs per child leave gaps in the numbering. A forced arc can widen the
        // range: k = 2 with forced = 6 gives arcs 0 to 6, with one more child drawn from the other
        // six.
        int range = std::max(k * 3, forced + 1);
        if (n.depth == 1 && (n.oid == "0" || n.oid == "1")) range = std::min(range, 40);
        int need = k - (forced >= 0 ? 1 : 0);
        int left = range - (forced >= 0 ? 1 : 0);
        int forcedIndex = -1;
        for (int arc = 0; arc < range; ++arc) { // selection sampling: sorted, distinct
            if (arc == forced) {
                forcedIndex = AddChild(node, arc);
                continue;
            }
            // The chance is need out of the arcs left, so it becomes certain once the two are
            // equal and the count comes out exact. For k = 3 arc 0 has 3 chances in 9; if it is
            // taken, arc 1 has 2 in 8.
            if (need > 0 && rnd_.Below(left) < need) {
                AddChild(node, arc);
                --need;
            }
            --left;
        }
        return forcedIndex;
    }

    void MakeTree() {
        nodes().push_back(GenNode{}); // the root
        if (n_ <= 0) return;
        const int top = std::min(n_, 3);
        for (int arc = 0; arc < top; ++arc)
            AddChild(0, arc);
        // 1.3.6.1.4.1 with a fifth of all OIDs as children
        const int path[] = {3, 6, 1, 4, 1};
        const int big = n_ / 5;
        int& bigArc = shape_.bigArc;
        // Three top arcs, five path levels and the big arc's children must all fit. The smallest
        // count that passes is 9, with big = 1; below it bigArc stays -1 and the pools do all the
        // growing.
        if (n_ >= 3 + 5 + big && big > 0) {
            int at = 2; // node "1"
            for (int level = 0; level < 5; ++level) {
                // Holds back one OID for each path level still to come, plus the big arc's
                // children, so the clamp's upper bound never falls below 1. With n_ = 10 and big =
                // 2, level 0 has 10 - 3 - 6 = 1 to spend, which is the forced arc 3 alone.
                const int reserve = (4 - level) + big;
                const int k = std::clamp(rnd_.Between(2, 12), 1, n_ - Total() - reserve);
                at = Expand(at, k, path[level]);
                path_.push_back(at);
            }
            bigArc = at;
            int arc = 0;
            for (int i = 0; i < big; ++i) {
                arc += rnd_.Percent(90) ? 1 : rnd_.Between(2, 6);
                AddChild(bigArc, arc);
            }
        }
        // Two pools, so that the subtrees below the big arc get only half of what is left.
        std::vector<int> pools[2];
        // Nodes that already have children are passed over, because a second Expand could repeat
        // their arcs.
        for (int i = 1; i < static_cast<int>(nodes().size()); ++i)
            if (i != bigArc && nodes()[i].children.empty() && nodes()[i].depth < kMaxDepth)
                pools[nodes()[i].parent == bigArc ? 1 : 0].push_back(i);
        while (Total() < n_ && (!pools[0].empty() || !pools[1].empty())) {
            const int which = pools[0].empty() ? 1 : pools[1].empty() ? 0 : rnd_.Below(2);
            std::vector<int>& pool = pools[which];
            const int pick = rnd_.Below(static_cast<int>(pool.size()));
            const int node = pool[pick];
            // The last entry fills the gap, so the pick is removed without shifting the rest.
            pool[pick] = pool.back();
            pool.pop_back();
            const int k = std::min(rnd_.Between(2, 12), n_ - Total());
            const std::size_t first = nodes().size();
            Expand(node, k);
            // New nodes join the pool their parent came from, which keeps the two shares apart all
            // the way down.
            for (std::size_t c = first; c < nodes().size(); ++c)
                if (nodes()[c].depth < kMaxDepth) pool.push_back(static_cast<int>(c));
        }
    }

    void MakeEnterpriseTree() {
        nodes().push_back(GenNode{}); // the root
        int at = 0;
        for (int arc : {1, 3, 6, 1, 4, 1}) {
            // With fewer than six OIDs the path is cut short and bigArc stays -1.
            if (Total() == n_) return;
            at = AddChild(at, arc);
            if (nodes()[at].depth > 1) path_.push_back(at); // as MakeTree keeps it
        }
        shape_.bigArc = at;
        int arc = 0;
        while (Total() < n_) {
            arc += rnd_.Percent(90) ? 1 : rnd_.Between(2, 6);
            const int company = AddChild(at, arc);
            const std::size_t first = nodes().size();
            // A full group is 1 + 3 + 6 = 10 OIDs, and the min() calls cut the last one short. For
            // n_ = 20 the path takes 6 and the first group 10; the second gets its head and three
            // children, then Expand is called with 0 and adds nothing.
            Expand(company, std::min(3, n_ - Total()));
            // last is fixed before the loop, so the children added here are not expanded in turn.
            for (std::size_t c = first, last = nodes().size(); c < last; ++c)
                Expand(static_cast<int>(c), std::min(2, n_ - Total()));
        }
    }

    // Record numbers are handed out as OIDs were created over time, not in tree order.
    void NumberFiles() {
        std::vector<std::int32_t> numbers(nodes().size() - 1);
        for (std::size_t i = 0; i < numbers.size(); ++i)
            numbers[i] = static_cast<std::int32_t>(i + 1);
        // Shuffles 1 to N by swapping each place with one at or before it, so each number is used
        // exactly once. The root keeps 0.
        for (std::size_t i = numbers.size(); i > 1; --i)
            std::swap(numbers[i - 1],
                      numbers[static_cast<std::size_t>(rnd_.Below(static_cast<int>(i)))]);
        for (std::size_t i = 1; i < nodes().size(); ++i)
            nodes()[i].fileNo = numbers[i - 1];
    }

    void DecideContent() {
        for (std::size_t i = 1; i < nodes().size(); ++i) {
            GenNode& n = nodes()[i];
            n.rich = rnd_.Percent(20);
            // Without RAs the draw is skipped altogether, so the later draws differ from those of
            // a registry that has some.
            if (ras_ > 0 && rnd_.Percent(60)) n.ra = rnd_.Below(ras_);
            n.draft = rnd_.Percent(5);
            n.unil = rnd_.Percent(2);
            n.created = rnd_.Below(3650);
            // Keeps the update between the creation day and day 3650: created = 3649 leaves only
            // 3649 or 3650.
            if (rnd_.Percent(40)) n.updated = n.created + rnd_.Below(3650 - n.created + 1);
        }
    }

    bool OnPath(int i) const {
        return i == shape_.bigArc || std::find(path_.begin(), path_.end(), i) != path_.end();
    }

    void PickSamples() {
        int leaf = -1, inner = -1;
        // The first pass wants samples at least six levels down; the second accepts any depth and
        // fills only what is still missing. The first match in creation order wins.
        for (int pass = 0; pass < 2 && (leaf < 0 || inner < 0); ++pass) {
            const int minDepth = pass == 0 ? 6 : 1;
            for (int i = 1; i < static_cast<int>(nodes().size()); ++i) {
                const GenNode& n = nodes()[i];
                if (n.depth < minDepth || OnPath(i)) continue;
                if (leaf < 0 && n.children.empty() && n.parent != shape_.bigArc) leaf = i;
                const auto kids = n.children.size();
                if (inner < 0 && kids >= 2 && kids <= 12) inner = i;
            }
        }
        if (inner < 0) { // a tiny registry: take the deepest small OID on the path
            // path_ runs downwards, so the last match is the deepest; it can be the big arc itself
            // while that has at most 12 children.
            for (int i : path_)
                if (nodes()[i].children.size() <= 12) inner = i;
        }
        if (leaf >= 0) {
            // Overrides what DecideContent drew, so this has to come after it.
            nodes()[leaf].rich = true;
            if (ras_ > 0 && nodes()[leaf].ra < 0) nodes()[leaf].ra = 0;
        }
        shape_.leaf = leaf;
        shape_.inner = inner;
    }

    void MakeRaNames() {
        const int firsts = static_cast<int>(sizeof(kRaFirst) / sizeof(kRaFirst[0]));
        const int seconds = static_cast<int>(sizeof(kRaSecond) / sizeof(kRaSecond[0]));
        std::vector<std::string> all;
        for (int a = 0; a < firsts; ++a) {
            all.push_back(kRaFirst[a]);
            for (int b = 0; b < seconds; ++b)
                all.push_back(std::string(kRaFirst[a]) + "-" + kRaSecond[b]);
        }
        // The full list of 20 * 21 = 420 names is shuffled whatever ras_ is, so the RA count does
        // not shift the draws for the tree.
        for (std::size_t i = all.size(); i > 1; --i)
            std::swap(all[i - 1], all[static_cast<std::size_t>(rnd_.Below(static_cast<int>(i)))]);
        // From the 27th round on a number follows the letter, so that 100,000 names stay
        // distinct; the rounds before keep the names they always had.
        for (int i = 0; i < ras_; ++i) {
            // RA 419 still has a plain name, RA 420 starts round 1 with "-B", and RA 10920 starts
            // round 26 with "-A1".
            const int round = i / static_cast<int>(all.size());
            std::string name = all[static_cast<std::size_t>(i) % all.size()];
            if (round > 0) name += "-" + std::string(1, static_cast<char>('A' + round % 26));
            if (round >= 26) name += std::to_string(round / 26);
            shape_.raNames.push_back(std::move(name));
        }
    }

    int n_;
    int ras_;
    Shape kind_;
    Random rnd_;
    RegistryShape shape_;
    std::vector<int> path_; // 1.3, 1.3.6, ... down to the big arc 1.3.6.1.4.1
};

} // namespace

RegistryShape ShapeRegistry(int oidCount, int raCount, Shape shape) {
    return Shaper(oidCount, raCount, shape).Make();
}

} // namespace nodaria::bench
