#include "gauges/Wishes.h"

#include <algorithm>
#include <unordered_set>

#include "gauges/ProviderRequest.h"

namespace vantelo {

namespace {

constexpr std::size_t maxNameEntries = 100;

Suggestion builtIn(std::string text, std::string title, Sensor sensor, std::vector<std::string> processes = {}) {
    Recipe recipe;
    recipe.version = 1;
    recipe.title = std::move(title);
    recipe.sensor = sensor;
    recipe.processes = std::move(processes);
    recipe.chart = "area";
    return {std::move(text), std::move(recipe)};
}

Suggestion processEntry(const std::string& name) {
    return builtIn("Watch CPU used by " + name, name + " CPU", Sensor::processCPU, {name});
}

Suggestion diskWritesEntry(const std::string& name) {
    return builtIn("Watch disk writes of " + name, name + " disk writes", Sensor::processDiskWrite, {name});
}

// The process a wish such as "disk writes of firefox" or "Disk write by rsync" names, whether or not
// it runs now.
std::optional<std::string> diskWriterNamed(std::string_view query) {
    std::string lower(query);
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    std::size_t at = lower.find("disk write");
    if (at == std::string::npos) return std::nullopt;
    at += std::string_view("disk write").size();
    if (at < lower.size() && lower[at] == 's') ++at;
    for (std::string_view joint : {" of ", " by "}) {
        if (lower.compare(at, joint.size(), joint) != 0) continue;
        std::string_view name = query.substr(at + joint.size());
        while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
        if (name.empty() || name.size() > 128) return std::nullopt;
        return std::string(name);
    }
    return std::nullopt;
}

void appendSectionEntries(std::vector<Suggestion>& list, std::string_view view) {
    if (view == "Network") {
        list.push_back(builtIn("Graph my download speed", "Download", Sensor::download));
        list.push_back(builtIn("Track upload bandwidth", "Upload", Sensor::upload));
    } else if (view == "Disk Space") {
        list.push_back(builtIn("Track free disk space", "Free disk space", Sensor::diskFree));
        list.push_back(builtIn("Graph disk writes per second", "Disk writes", Sensor::diskWrite));
    } else if (view == "Memory") {
        list.push_back(builtIn("Show swap usage over time", "Swap used", Sensor::swap));
        list.push_back(builtIn("Graph used memory", "Memory used", Sensor::memory));
    }
}

void appendFixedEntries(std::vector<Suggestion>& list) {
    // gcc runs its compilers as cc1 and cc1plus; clang and rustc keep their own names.
    list.push_back(builtIn("Track my compiler jobs", "Compiler CPU", Sensor::processCPU,
                           {"clang", "clang++", "swift-frontend", "rustc", "cc1", "cc1plus"}));
    list.push_back(builtIn("Graph disk writes per second", "Disk writes", Sensor::diskWrite));
    list.push_back(builtIn("Graph my download speed", "Download", Sensor::download));
    list.push_back(builtIn("Track upload bandwidth", "Upload", Sensor::upload));
    list.push_back(builtIn("Show swap usage over time", "Swap used", Sensor::swap));
    list.push_back(builtIn("Graph used memory", "Memory used", Sensor::memory));
    list.push_back(builtIn("Watch GPU utilization", "GPU utilization", Sensor::gpu));
    list.push_back(builtIn("Track battery charge", "Battery charge", Sensor::battery));
    list.push_back(builtIn("Track free disk space", "Free disk space", Sensor::diskFree));
    list.push_back(builtIn("Graph disk reads per second", "Disk reads", Sensor::diskRead));
    list.push_back(builtIn("Watch total CPU load", "CPU load", Sensor::cpu));
    list.push_back(builtIn("Watch a number from a JSON log", "JSON measurement", Sensor::fileValue));
}

}  // namespace

std::vector<Suggestion> Wishes::suggestions(std::string_view view, const std::optional<std::string>& process,
                                            std::string_view query, const std::vector<std::string>& names,
                                            const std::vector<std::string>& writers) {
    std::vector<Suggestion> all;
    appendSectionEntries(all, view);
    if (process) all.push_back(processEntry(*process));
    // Made from the wish's own words, so it answers the wish whatever joining words it used.
    const auto named = diskWritesNamedIn(query);
    if (named) all.push_back(*named);
    appendFixedEntries(all);
    const std::size_t nameCount = std::min(names.size(), maxNameEntries);
    for (std::size_t i = 0; i < nameCount; ++i) all.push_back(processEntry(names[i]));
    const std::size_t writerCount = std::min(writers.size(), maxNameEntries);
    for (std::size_t i = 0; i < writerCount; ++i) all.push_back(diskWritesEntry(writers[i]));

    // A text counts as seen even when it does not match, so a later twin never takes its place.
    std::unordered_set<std::string> seen;
    std::vector<Suggestion> kept;
    for (Suggestion& suggestion : all) {
        if (!seen.insert(suggestion.text).second) continue;
        if (suggestion.matches(query) || (named && suggestion.text == named->text))
            kept.push_back(std::move(suggestion));
    }
    return kept;
}

std::optional<Suggestion> Wishes::diskWritesNamedIn(std::string_view wish) {
    auto writer = diskWriterNamed(wish);
    if (!writer) return std::nullopt;
    return diskWritesEntry(*writer);
}

Recipe Wishes::providerRecipe(const std::string& wish, const std::string& provider) {
    return providerRecipe(wish, provider, ProviderSetup::current());
}

Recipe Wishes::providerRecipe(const std::string& wish, const std::string& provider, const ProviderSetup& setup,
                              std::stop_token stop) {
    return draftRecipe(wish, provider, setup, std::move(stop));
}

}  // namespace vantelo
