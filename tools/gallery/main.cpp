// vantelo-gallery: draws every tray image and every palette's meters from a fixture history into
// PNG files, so they can be looked at (and compared between commits) without a tray or a window.
#include <QApplication>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "ChipPictures.h"
#include "FixtureHistory.h"
#include "PanelPictures.h"
#include "Pictures.h"

namespace {

const char* usage = "usage: vantelo-gallery [--scale N] <output folder>\n";

bool save(const QImage& image, const std::filesystem::path& file) {
    if (image.save(QString::fromStdString(file.string()), "PNG")) return true;
    std::cerr << "vantelo-gallery: cannot write " << file.string() << "\n";
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    double scale = 2;
    std::filesystem::path folder;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--scale" && i + 1 < argc) {
            const std::string value = argv[++i];
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), scale);
            if (error != std::errc() || end != value.data() + value.size() || !(scale >= 0.5 && scale <= 8)) {
                std::cerr << "vantelo-gallery: the scale must be a number from 0.5 to 8\n";
                return 2;
            }
        } else if (!arg.empty() && arg[0] != '-' && folder.empty()) {
            folder = arg;
        } else {
            std::cerr << usage;
            return 2;
        }
    }
    if (folder.empty()) {
        std::cerr << usage;
        return 2;
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder)) {
        std::cerr << "vantelo-gallery: cannot create " << folder.string() << ": "
                  << (error ? error.message() : "not a folder") << "\n";
        return 1;
    }

    // Pure drawing: no display is needed unless the caller chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    using namespace vantelo;
    const auto history = gallery::fixtureHistory();
    bool ok = true;
    for (const auto& picture : gallery::statusPictures(history))
        ok &= save(gallery::onPanels(picture.image, scale), folder / (picture.name + ".png"));
    for (bool dark : {false, true})
        for (const std::string& name : InstrumentTheme::paletteNames())
            ok &= save(gallery::themeCard({name, dark}, history, scale),
                       folder / ("theme-" + gallery::variantName(name, dark) + ".png"));
    for (bool dark : {false, true})
        ok &= save(gallery::themeTiles(dark, "Phosphor", scale),
                   folder / (std::string("theme-tiles-") + (dark ? "dark" : "light") + ".png"));
    for (const auto& picture : gallery::panelPictures(history, scale))
        ok &= save(picture.image, folder / (picture.name + ".png"));
    for (const auto& picture : gallery::wishPictures(history, scale))
        ok &= save(picture.image, folder / (picture.name + ".png"));
    for (const auto& picture : gallery::usagePictures(scale))
        ok &= save(picture.image, folder / (picture.name + ".png"));
    for (const auto& picture : gallery::floatingPictures(history, scale))
        ok &= save(picture.image, folder / (picture.name + ".png"));
    for (const auto& picture : gallery::chipPictures(scale))
        ok &= save(picture.image, folder / (picture.name + ".png"));
    ok &= save(gallery::contactSheet(history, scale), folder / "gallery.png");
    return ok ? 0 : 1;
}
