// Compresses every closed hour of a History folder as the recorder does when an hour closes: every
// plain hour file but the newest. Prints the plain and compressed bytes. Used by cli_history.py to
// time the readers over a compressed day and to measure a day's bytes on disk.
#include <cstdio>
#include <filesystem>

#include "record/JournalFiles.h"
#include "record/JournalNames.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: %s <History folder>\n", argv[0]);
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path folder = argv[1];
    std::int64_t newest = INT64_MIN;
    std::uintmax_t plain = 0, compressed = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        auto name = vantelo::parseJournalName(entry.path().filename().string());
        if (name && name->form == vantelo::JournalForm::plain) newest = std::max(newest, name->hour);
    }
    for (std::int64_t hour : vantelo::plainHoursBefore(folder, newest, INT64_MIN)) {
        plain += fs::file_size(folder / vantelo::journalFileName(hour));
        if (auto failure = vantelo::compressJournalHour(folder, hour)) {
            std::fprintf(stderr, "%s\n", failure->c_str());
            return 1;
        }
        compressed += fs::file_size(folder / vantelo::journalFileName(hour, vantelo::JournalForm::compressed));
    }
    std::printf("%ju %ju\n", plain, compressed);
    return 0;
}
