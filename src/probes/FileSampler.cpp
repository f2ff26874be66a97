#include "probes/FileSampler.h"

#include "base/Paths.h"
#include "base/RegularFile.h"
#include "probes/FileValueSource.h"
#include "probes/JSONReading.h"

namespace vantelo {

FileValues collectFileValues(const std::filesystem::path& gaugeFolder, const ObjectReader& lastObject) {
    std::vector<std::filesystem::path> entries;
    std::error_code error;
    for (std::filesystem::directory_iterator it(gaugeFolder, error), end; !error && it != end; it.increment(error))
        entries.push_back(it->path());
    if (error) entries.clear();

    FileValues values;
    std::map<std::string, FileValues> cache;
    for (const auto& entry : entries) {
        if (entry.extension() != ".json") continue;
        auto data = readRegularFile(entry.c_str(), gaugeFileMaxBytes).text;
        if (!data) continue;
        auto source = fileValueSource(*data);
        if (!source) continue;
        auto cached = cache.find(source->file);
        if (cached == cache.end()) {
            FileValues fields;
            try {
                fields = JSONReading::fields(lastObject(source->file));
            } catch (const std::exception&) {
            }
            cached = cache.emplace(source->file, std::move(fields)).first;
        }
        auto value = cached->second.find(source->field);
        if (value != cached->second.end())
            values[source->key()] = value->second;
        else
            values.erase(source->key());
    }
    return values;
}

FileSampler::FileSampler() : FileSampler(Options{}) {}

FileSampler::FileSampler(Options options) : options_(std::move(options)) {
    if (options_.folder.empty()) options_.folder = Paths::recipes();
    timer_.emplace("Vantelo.files", options_.interval, [this](std::stop_token) { refresh(); });
}

std::optional<FileValues> FileSampler::latest() const {
    Date now = options_.clock();
    std::lock_guard guard(lock_);
    if (!stamp_ || now - *stamp_ >= staleAfter || values_.empty()) return std::nullopt;
    return values_;
}

void FileSampler::refresh() {
    auto values = collectFileValues(options_.folder, &JSONReading::lastObject);
    Date now = options_.clock();
    {
        std::lock_guard guard(lock_);
        values_ = std::move(values);
        stamp_ = now;
    }
    if (options_.refreshed) options_.refreshed();
}

}  // namespace vantelo
