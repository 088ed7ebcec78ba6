// The hierarchy walk list and the tree-shape flags.
#include <unordered_set>

#include "scene/Scene.h"

std::vector<int> CQuorvane::TreeOrder() {
    const int n = static_cast<int>(models.size());
    // Reached models are marked apart from the models: the panes ask for the order while they
    // draw, and a worker may be copying the models meanwhile. Each model's flag is set after
    // the walk, and only where it changes.
    std::vector<char> reached(static_cast<size_t>(n), 0);
    // Children of each model (and of "none", slot n) in list order. A model reaches the order
    // only through its parent, so this visits exactly what a rescan of the whole list per parent
    // would, without its quadratic cost; links to nowhere, other negative values and cycles are
    // never reached.
    std::vector<std::vector<int>> children(static_cast<size_t>(n) + 1);
    for (int i = 0; i < n; ++i) {
        const int p = models[i].parentIndex;
        if (p == kNoModel)
            children[n].push_back(i);
        else if (p >= 0 && p < n)
            children[p].push_back(i);
    }
    std::vector<int> order;
    order.reserve(n);
    // Depth-first pre-order without recursion, so a deep chain cannot exhaust the stack.
    std::vector<std::pair<int, size_t>> stack{{n, 0}};
    while (!stack.empty()) {
        auto& [parent, next] = stack.back();
        if (next >= children[parent].size()) {
            stack.pop_back();
            continue;
        }
        const int c = children[parent][next++];
        if (reached[c]) continue;
        reached[c] = 1;
        order.push_back(c);
        stack.emplace_back(c, 0);
    }
    for (int i = 0; i < n; ++i)
        if (models[i].inTree != reached[i]) models[i].inTree = reached[i];
    return order;
}

void CQuorvane::BuildTraversal() {
    traversalList.clear();
    if (models.empty()) return;
    const std::vector<int> order = TreeOrder();
    if (order.empty()) return;
    auto parent = [this](int i) { return models[i].parentIndex; };

    traversalList.push_back({kOpBegin, 0});
    for (size_t k = 0; k < order.size(); ++k) {
        const int c = order[k];
        const int p = parent(c);
        traversalList.push_back({kOpEnter, c});
        if (k + 1 == order.size()) break;
        const int q = parent(order[k + 1]);
        if (q == p) {
            traversalList.push_back({kOpLeave, c});
        } else if (q != c) {
            traversalList.push_back({kOpLeave, c});
            for (int a = p; IsValidModel(a);) {
                traversalList.push_back({kOpLeave, a});
                a = parent(a);
                if (a == q) break;
            }
        }
    }
    const int last = order.back();
    traversalList.push_back({kOpLeave, last});
    for (int a = parent(last); IsValidModel(a); a = parent(a)) traversalList.push_back({kOpLeave, a});
    traversalList.push_back({kOpEnd, last});

    std::unordered_set<int> laterParents;
    for (size_t k = order.size(); k-- > 0;) {
        CModel& m = models[order[k]];
        m.hasChild = (k + 1 < order.size() && parent(order[k + 1]) == order[k]) ? 1 : 0;
        m.hasNextSibling = laterParents.count(m.parentIndex) ? 1 : 0;
        laterParents.insert(m.parentIndex);
    }
}
