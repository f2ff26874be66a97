#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <string>

#include "FuzzTargets.h"
#include "base/RegularFile.h"
#include "record/JournalFiles.h"
#include "record/JournalHour.h"
#include "record/JournalNames.h"

namespace vantelo::fuzz {

namespace {

namespace fs = std::filesystem;

// One private folder for the whole run; each input replaces the files of hour 0 in it.
const fs::path& scratchFolder() {
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "vantelo-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
        std::atexit([] { fs::remove_all(scratchFolder()); });
        return fs::path(pattern);
    }();
    return folder;
}

void place(JournalForm form, std::string_view bytes) {
    const fs::path folder = scratchFolder();
    for (JournalForm any : {JournalForm::plain, JournalForm::compressed, JournalForm::partial})
        fs::remove(folder / journalFileName(0, any));
    UniqueFd out(::open((folder / journalFileName(0, form)).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    require(out.get() >= 0 && writeAll(out.get(), bytes) == 0, "the scratch file can be written");
}

struct Line {
    std::string text;
    Date date;
    bool operator==(const Line&) const = default;
};

std::vector<Line> hourLines() {
    std::vector<Line> all;
    JournalHour hour(scratchFolder(), 0);
    std::vector<DatedLine> block;
    while (hour.next(block)) {
        for (const DatedLine& line : block) {
            require(!line.text.empty() && line.text.find('\n') == std::string_view::npos,
                    "a journal line is neither empty nor holds a line feed");
            require(line.text.size() <= journalLineMaxBytes, "no line longer than a Reading can be is read");
            all.push_back({std::string(line.text), line.date});
        }
    }
    return all;
}

void checkTail(const std::vector<Line>& forward) {
    TailRequest request;
    request.maxLines = 3;
    auto tail = journalHourTail(scratchFolder(), 0, request);
    require(tail.size() <= 3, "the tail holds at most the lines asked for");
    for (const OwnedLine& line : tail)
        require(std::find(forward.begin(), forward.end(), Line{line.text, line.date}) != forward.end(),
                "every line of the tail is a line of the hour");
}

}  // namespace

// An hour file's bytes, and the file name the listing of History gives: its first line. The hour
// reads the same before and after it is compressed.
void journal(std::string_view input) {
    place(JournalForm::plain, input);
    const std::vector<Line> plain = hourLines();
    for (std::size_t i = 1; i < plain.size(); ++i)
        require(!(plain[i].date < plain[i - 1].date), "an hour's lines come in date order");
    checkTail(plain);

    if (!compressJournalHour(scratchFolder(), 0)) {
        require(!fs::exists(scratchFolder() / journalFileName(0, JournalForm::plain)),
                "a compressed hour is no longer plain");
        require(hourLines() == plain, "a compressed hour holds the lines of the plain one");
    }
    parseJournalName(input.substr(0, std::min(input.find('\n'), input.size())));
}

// A compressed hour's bytes: damaged frames, frames that lie about their size, seek tables that
// point anywhere are reported, never trusted.
void compressedHour(std::string_view input) {
    place(JournalForm::compressed, input);
    const std::vector<Line> lines = hourLines();
    checkTail(lines);
}

}  // namespace vantelo::fuzz
