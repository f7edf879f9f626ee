#pragma once

#include "engine/picture_item.h"

#include <memory>
#include <vector>

namespace vantrel {

// The pictures of the slide show, in loading order; owns its items. Items leave only when the
// whole list is cleared.
class CPictureList {
public:
    int Count() const { return static_cast<int>(items.size()); }
    bool IsEmpty() const { return items.empty(); }
    // The caller keeps to 0 .. Count()-1.
    CPictureItem& At(int index) { return *items[static_cast<size_t>(index)]; }
    const CPictureItem& At(int index) const { return *items[static_cast<size_t>(index)]; }
    void Append(std::unique_ptr<CPictureItem> item) { items.push_back(std::move(item)); }
    // index 0 .. Count(); the items from index on move up by one.
    void InsertAt(int index, std::unique_ptr<CPictureItem> item) {
        items.insert(items.begin() + index, std::move(item));
    }
    // Frees every item's picture and destroys the items.
    void Clear() { items.clear(); }

private:
    std::vector<std::unique_ptr<CPictureItem>> items;
};

}  // namespace vantrel
