#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "ui/tray/StatusPresenter.h"

namespace vantelo::test {

// A tray that only remembers: which items it shows, left to right, and how often each part of
// each item changed.
class FakePresenter : public StatusPresenter {
public:
    void added(StatusItem& item, std::size_t position) override {
        shown.insert(shown.begin() + std::ptrdiff_t(position), &item);
    }
    void removed(StatusItem& item) override { std::erase(shown, &item); }
    void changed(StatusItem& item, StatusItem::Part part) override { ++changes[{item.key(), part}]; }

    std::vector<std::string> keys() const {
        std::vector<std::string> out;
        for (const StatusItem* item : shown) out.push_back(item->key());
        return out;
    }
    int count(const std::string& key, StatusItem::Part part) const {
        auto it = changes.find({key, part});
        return it == changes.end() ? 0 : it->second;
    }
    StatusItem* find(const std::string& key) const {
        auto it = std::find_if(shown.begin(), shown.end(), [&](StatusItem* i) { return i->key() == key; });
        return it == shown.end() ? nullptr : *it;
    }

    std::vector<StatusItem*> shown;
    std::map<std::pair<std::string, StatusItem::Part>, int> changes;
};

}  // namespace vantelo::test
