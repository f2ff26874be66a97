#include "probes/JSONReading.h"

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <system_error>
#include <vector>

#include "base/Failure.h"
#include "base/RegularFile.h"

namespace vantelo::JSONReading {
namespace {

[[noreturn]] void throwSystem(const std::filesystem::path& path, const char* what) {
    throw std::filesystem::filesystem_error(what, path, std::error_code(errno, std::generic_category()));
}

// The last tailSize bytes (all of a smaller file) and whether the file was cut.
std::pair<std::string, bool> readTail(const std::filesystem::path& path) {
    // Checked on the opened descriptor, so a file swapped for a FIFO or a folder after the user
    // chose it can neither block nor be read.
    const RegularFile file = openRegularFile(path.c_str(), O_RDONLY);
    if (!file) {
        if (file.reason == notRegularReason || file.error == EISDIR) throw Failure(std::string(notRegularFile));
        errno = file.error;
        throwSystem(path, "cannot open file");
    }
    const off_t size = static_cast<off_t>(file.size);
    bool cut = static_cast<std::uint64_t>(size) > tailSize;
    off_t offset = static_cast<std::uint64_t>(size) >= tailSize ? size - static_cast<off_t>(tailSize) : 0;
    std::string data(tailSize, '\0');
    std::size_t filled = 0;
    while (filled < data.size()) {
        ssize_t got =
            ::pread(file.fd.get(), data.data() + filled, data.size() - filled, offset + static_cast<off_t>(filled));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throwSystem(path, "cannot read file");
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    data.resize(filled);
    return {std::move(data), cut};
}

// The text with every number too large for a double (1e400) written as null, so that one such
// field costs only itself, not its whole line; nothing when there is none.
std::optional<std::string> withoutOverflowingNumbers(std::string_view text) {
    std::string out;
    std::size_t copied = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
            continue;
        }
        if (c != '-' && (c < '0' || c > '9')) continue;
        std::size_t end = i;
        while (end < text.size() && std::strchr("0123456789+-.eE", text[end]) != nullptr) ++end;
        const std::string token(text.substr(i, end - i));
        // The C locale whatever the user's: JSON writes its decimal point as a point.
        static const locale_t plain = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        char* stop = nullptr;
        const double value = ::strtod_l(token.c_str(), &stop, plain);
        if (stop == token.c_str() + token.size() && std::isinf(value)) {
            out.append(text.substr(copied, i - copied)).append("null");
            copied = end;
        }
        i = end - 1;
    }
    if (copied == 0) return std::nullopt;
    return out.append(text.substr(copied));
}

std::optional<nlohmann::json> parsedObject(std::string_view text) {
    auto value = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded()) {
        const auto repaired = withoutOverflowingNumbers(text);
        if (!repaired) return std::nullopt;
        value = nlohmann::json::parse(*repaired, nullptr, false);
    }
    if (value.is_discarded() || !value.is_object()) return std::nullopt;
    return value;
}

}  // namespace

nlohmann::json lastObject(const std::filesystem::path& path) {
    auto [data, cut] = readTail(path);
    if (auto object = lastObjectIn(data, cut)) return std::move(*object);
    throw Failure(std::string(noObject));
}

std::optional<nlohmann::json> lastObjectIn(std::string_view tail, bool cut) {
    if (auto whole = parsedObject(tail)) return whole;

    std::vector<std::string_view> lines;
    std::string_view rest(tail);
    while (!rest.empty()) {
        auto end = rest.find('\n');
        auto line = rest.substr(0, end);
        if (!line.empty()) lines.push_back(line);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    // The first piece of a cut file starts mid-line and may parse as something it is not.
    std::size_t first = cut ? 1 : 0;
    for (std::size_t i = lines.size(); i > first; --i)
        if (auto object = parsedObject(lines[i - 1])) return object;
    return std::nullopt;
}

namespace {

// A 128 KiB tail can nest tens of thousands of objects; deeper than this is not a metric record.
constexpr int maxDepth = 64;

std::map<std::string, double> fieldsAt(const nlohmann::json& object, const std::string& prefix, int depth) {
    std::map<std::string, double> result;
    if (!object.is_object() || depth > maxDepth) return result;
    for (const auto& [key, value] : object.items()) {
        std::string name = prefix.empty() ? key : prefix + "." + key;
        if (value.is_number()) {
            double number = value.get<double>();
            if (std::isfinite(number)) result[name] = number;
        } else if (value.is_object()) {
            for (auto& [nested, number] : fieldsAt(value, name, depth + 1)) result.emplace(nested, number);
        }
    }
    return result;
}

}  // namespace

std::map<std::string, double> fields(const nlohmann::json& object, const std::string& prefix) {
    return fieldsAt(object, prefix, 0);
}

}  // namespace vantelo::JSONReading
