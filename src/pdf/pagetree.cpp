// SPDX-License-Identifier: GPL-3.0-or-later
#include "pdf/pagetree.h"

#include "pdf/objectstore.h"
#include "pdf/readbudget.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

int32_t PageCount(ObjectStore& store, const PdfObject& pages, ReadBudget& budget) {
    // The root is read for its count first: its /Kids may name every page of the document.
    static constexpr std::string_view kCountKeys[] = {"Type", "Count"};
    PdfObject root = store.Resolve(pages, kCountKeys);
    if (!root.IsDictionary())
        return 0;
    // A catalog whose /Pages names a single page rather than a tree: that page is the document.
    if (const PdfObject* type = root.Get("Type"); type && type->IsName("Page"))
        return 1;
    if (const PdfObject* count = root.Get("Count")) {
        const PdfObject value = store.Resolve(*count);
        if (value.IsInteger() && (value.integer < 0 || value.integer > INT32_MAX))
            return 0;
        // Each page is an object of its own: a count beyond the objects a file may list is
        // damaged, and the leaves are counted instead.
        if (value.IsInteger() && value.integer <= ReadBudget::kMaxEntries)
            return int32_t(value.integer);
        if (!value.IsInteger() && value.kind != PdfObject::Kind::Null)
            return 0; // a /Count that is no number says the tree is damaged, not how big it is
    }
    root = store.Resolve(pages);
    // No /Count, or one beyond any file: the leaves are counted, depth first, each object once.
    // Kids are references (kept as their numbers, as a tree may have millions) or, in damaged
    // files, the nodes themselves.
    std::unordered_set<int64_t> seen;
    std::vector<int64_t> todo;
    std::vector<PdfObject> inlineNodes;
    auto addKids = [&](const PdfObject& node) {
        const PdfObject* kids = node.Get("Kids");
        budget.SpendPageTreeNodes(int64_t(kids->items.size()));
        for (auto it = kids->items.rbegin(); it != kids->items.rend(); ++it) {
            if (it->IsReference())
                todo.push_back(it->integer);
            else if (it->IsDictionary())
                inlineNodes.push_back(*it);
        }
    };
    auto isTreeNode = [](const PdfObject& node) {
        const PdfObject* kids = node.Get("Kids");
        const PdfObject* type = node.Get("Type");
        return kids && kids->IsArray() && !(type && type->IsName("Page"));
    };
    if (isTreeNode(root))
        addKids(root);
    int64_t leaves = 0;
    while (!todo.empty() || !inlineNodes.empty()) {
        PdfObject node;
        if (!inlineNodes.empty()) {
            node = std::move(inlineNodes.back());
            inlineNodes.pop_back();
        } else {
            const int64_t n = todo.back();
            todo.pop_back();
            if (!seen.insert(n).second)
                continue;
            node = store.Object(n);
        }
        if (!node.IsDictionary())
            continue;
        if (isTreeNode(node))
            addKids(node);
        else
            ++leaves;
    }
    return int32_t(std::min<int64_t>(leaves, INT32_MAX));
}

namespace {

// Real trees are a handful of levels deep; a deeper one is damaged or made to exhaust.
constexpr size_t kMaxPageTreeDepth = 64;
// Values of the kids written in place (damaged trees) that the levels hold together; kids past
// it are passed over. Kids that are references are held as their numbers.
constexpr int64_t kMaxInlineKidValues = int64_t(1) << 16;

// A node's box or rotation as its pages may take it: a value no page could use (a box of more
// than four numbers) is held as an empty array, so that a level holds a few values at most.
PdfObject Inheritable(const PdfObject& value) {
    if (value.items.size() <= 4 && value.entries.empty())
        return value;
    PdfObject unusable;
    unusable.kind = PdfObject::Kind::Array;
    return unusable;
}

void Inherit(const PdfObject& node, InheritedAttributes& attributes) {
    if (const PdfObject* v = node.Get("MediaBox"))
        attributes.mediaBox = Inheritable(*v);
    if (const PdfObject* v = node.Get("CropBox"))
        attributes.cropBox = Inheritable(*v);
    if (const PdfObject* v = node.Get("Rotate"))
        attributes.rotate = Inheritable(*v);
}

} // namespace

void VisitPages(ObjectStore& store, const PdfObject& pages, ReadBudget& budget, int64_t maxPages,
                const PageVisitor& visit) {
    // One frame a level: the node's kids, the next one to visit and what the level passes on.
    // A kid is held as its object number, or as -1 - i for inlineKids[i]: every level of a
    // tree 64 deep may list 2^18 kids, which as objects would take gigabytes.
    struct Frame {
        std::vector<int64_t> kids;
        std::vector<PdfObject> inlineKids;
        size_t next = 0;
        InheritedAttributes attributes;
    };
    std::unordered_set<int64_t> seen; // nodes visited, against trees whose kids lead back up
    std::vector<Frame> frames;
    int64_t visited = 0, inlineValues = 0;
    // Visits node (the value a /Kids entry or /Pages holds); false once the walk is to stop.
    auto enter = [&](const PdfObject& value, const InheritedAttributes& above) {
        if (value.IsReference() && !seen.insert(value.integer).second)
            return true;
        budget.SpendPageTreeNodes(1);
        const PdfObject node = store.Resolve(value);
        if (!node.IsDictionary())
            return true;
        const PdfObject* kids = node.Get("Kids");
        const PdfObject* type = node.Get("Type");
        if (kids && !(type && type->IsName("Page"))) {
            PdfObject list = store.Resolve(*kids);
            if (list.IsArray() && frames.size() < kMaxPageTreeDepth) {
                // Every kid held counts as a node, so that the levels together hold at most
                // the budget's nodes.
                budget.SpendPageTreeNodes(int64_t(list.items.size()));
                Frame frame{{}, {}, 0, above};
                Inherit(node, frame.attributes);
                frame.kids.reserve(list.items.size());
                for (PdfObject& kid : list.items) {
                    if (kid.IsReference()) {
                        frame.kids.push_back(kid.integer);
                    } else if (kid.IsDictionary() &&
                               (inlineValues += ValuesIn(kid, kMaxInlineKidValues)) <=
                                   kMaxInlineKidValues) {
                        frame.kids.push_back(-1 - int64_t(frame.inlineKids.size()));
                        frame.inlineKids.push_back(std::move(kid));
                    }
                }
                frames.push_back(std::move(frame));
            }
            return true;
        }
        return visit(node, above) && ++visited < maxPages;
    };
    if (maxPages <= 0 || !enter(pages, {}))
        return;
    while (!frames.empty()) {
        Frame& top = frames.back();
        if (top.next == top.kids.size()) {
            frames.pop_back();
            continue;
        }
        // enter copies what it keeps of the attributes before a new frame can move them.
        const int64_t kid = top.kids[top.next++];
        PdfObject value;
        if (kid >= 0) {
            value.kind = PdfObject::Kind::Reference;
            value.integer = kid;
        } else {
            value = std::move(top.inlineKids[size_t(-1 - kid)]);
        }
        if (!enter(value, top.attributes))
            return;
    }
}
