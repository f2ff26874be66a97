#pragma once

#include <clocale>
#include <cstring>
#include <locale>
#include <string>

namespace vantelo::test {

// For its scope, the process locale is one whose decimal separator is a comma, as in a Qt
// application run by a German or French user (Qt sets LC_NUMERIC from the user's settings).
// active() is false when no such locale is installed; scripts/setup-debian.sh generates de_DE.UTF-8.
class DecimalCommaLocale {
public:
    DecimalCommaLocale() {
        const char* current = std::setlocale(LC_ALL, nullptr);
        saved_ = current ? current : "C";
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8", "ru_RU.UTF-8"}) {
            if (std::setlocale(LC_ALL, name) && std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
                name_ = name;
                std::locale::global(std::locale(name));
                return;
            }
        }
        std::setlocale(LC_ALL, saved_.c_str());
    }
    ~DecimalCommaLocale() {
        std::setlocale(LC_ALL, saved_.c_str());
        std::locale::global(std::locale::classic());
    }
    DecimalCommaLocale(const DecimalCommaLocale&) = delete;
    DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

    bool active() const { return !name_.empty(); }
    const std::string& name() const { return name_; }

    static constexpr const char* missing =
        "no locale with a decimal comma is installed (scripts/setup-debian.sh generates de_DE.UTF-8)";

private:
    std::string saved_;
    std::string name_;
};

}  // namespace vantelo::test
