/*
 * Tests how Settings loads from QSettings and how Model writes each change through, including what
 * happens when the settings file or folder is unsafe. Each test holds a TempSettings, so
 * QSettings("Vantelo", "Vantelo") resolves to Vantelo/Vantelo.conf in a private folder. The tests
 * write raw INI text into that file. Cases cover defaults, the older coreMenu key, values kept as
 * stored, list parsing, a folder or oversized file in the file's place, a symlink and a
 * world-writable folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QSettings>

#include "QtTestApp.h"
#include "model/Model.h"
#include "model/Settings.h"

namespace vantelo {
namespace {

using test::TempSettings;

TEST(Settings, DefaultsWithNothingStored) {
    TempSettings temp;
    QSettings store("Vantelo", "Vantelo");
    EXPECT_EQ(Settings::load(store), Settings{});
    Settings defaults;
    EXPECT_EQ(defaults.cpuMenuStyle, "Cores");
    EXPECT_EQ(defaults.pins, (std::vector<std::string>{"CPU", "Network"}));
    EXPECT_EQ(defaults.palette, "Phosphor");
    EXPECT_EQ(defaults.appearance, "System");
    EXPECT_EQ(defaults.provider, "Codex");
}

TEST(Settings, StoredFilesAndFallbacks) {
    struct Case {
        const char* name;
        const char* ini;
        Settings expected;
    };
    auto with = [](auto change) {
        Settings s;
        change(s);
        return s;
    };
    // coreMenu=false maps to the History style, while true or a non-boolean keeps the default
    // Cores. cpuMenuStyle beats coreMenu. "a, b" reads as a list, so a string field falls back to
    // its default. @Invalid() gives an empty pin list.
    const Case cases[] = {
        {"coreMenu false", "coreMenu=false\n", with([](Settings& s) { s.cpuMenuStyle = "History"; })},
        {"coreMenu true", "coreMenu=true\n", Settings{}},
        {"coreMenu not a boolean", "coreMenu=maybe\n", Settings{}},
        {"cpuMenuStyle wins over coreMenu", "coreMenu=false\ncpuMenuStyle=Clusters\n",
         with([](Settings& s) { s.cpuMenuStyle = "Clusters"; })},
        {"values outside the lists load unchanged", "palette=Neon\nappearance=Sepia\nprovider=Other\n",
         with([](Settings& s) { s.palette = "Neon", s.appearance = "Sepia", s.provider = "Other"; })},
        {"a list where a string belongs gives the default", "palette=a, b\n", Settings{}},
        {"pins list", "pins=Memory, 0A1B, CPU\n", with([](Settings& s) {
             s.pins = {"Memory", "0A1B", "CPU"};
         })},
        {"one pin", "pins=Disk Space\n", with([](Settings& s) { s.pins = {"Disk Space"}; })},
        {"no pins", "pins=@Invalid()\n", with([](Settings& s) { s.pins = {}; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempSettings temp;
        // Keys sit under [General], where QSettings keeps keys that have no group.
        temp.dir().write("Vantelo/Vantelo.conf", std::string("[General]\n") + c.ini);
        QSettings store("Vantelo", "Vantelo");
        EXPECT_EQ(Settings::load(store), c.expected);
    }
}

TEST(Settings, ModelWritesEveryAssignmentThrough) {
    TempSettings temp;
    temp.dir().write("Vantelo/Vantelo.conf", "[General]\ncoreMenu=false\n");
    std::vector<AppearanceMode> applied;
    Model::Options options;
    options.applyAppearance = [&](AppearanceMode mode) { applied.push_back(mode); };
    {
        Model model(options);
        // coreMenu=false is read as the History style.
        EXPECT_EQ(model.cpuMenuStyle(), "History");
        // The older key is only read: the style is not written until the user changes it.
        EXPECT_FALSE(QSettings("Vantelo", "Vantelo").contains("cpuMenuStyle"));

        int changes = 0;
        QObject::connect(&model, &Model::changed, [&] { ++changes; });
        model.setCpuMenuStyle("Clusters");
        model.setPalette("Ember");
        model.setProvider("Claude Code");
        model.setAppearance("Dark");
        model.setAppearance("Light");
        model.setAppearance("Sepia");
        model.setPalette("Ember");  // equal values still notify
        // Seven setter calls give seven notifications, including the repeated Ember.
        EXPECT_EQ(changes, 7);
        EXPECT_EQ(applied,
                  (std::vector<AppearanceMode>{AppearanceMode::dark, AppearanceMode::light, AppearanceMode::light}));

        model.setPinned("Memory", true);
        model.setPinned("Memory", true);
        model.setPinned("CPU", false);
        // Pinning Memory twice adds it once, at the end; unpinning CPU leaves Network from the
        // defaults.
        EXPECT_EQ(model.pins(), (std::vector<std::string>{"Network", "Memory"}));
    }
    QSettings store("Vantelo", "Vantelo");
    Settings reloaded = Settings::load(store);
    EXPECT_EQ(reloaded.cpuMenuStyle, "Clusters");
    EXPECT_EQ(reloaded.palette, "Ember");
    EXPECT_EQ(reloaded.provider, "Claude Code");
    EXPECT_EQ(reloaded.appearance, "Sepia");
    EXPECT_EQ(reloaded.pins, (std::vector<std::string>{"Network", "Memory"}));
    // coreMenu stays as stored, even though the style was written under its own key.
    EXPECT_EQ(store.value("coreMenu").toString(), "false");
}

// What cannot be a settings file is moved aside before QSettings reads it (a FIFO there would
// block the start for good; see the special-files table), and the application starts from defaults.
TEST(Settings, ASettingsFileThatIsNoFileIsMovedAsideAndTheDefaultsApply) {
    for (bool folder : {true, false}) {
        SCOPED_TRACE(folder ? "folder" : "2 MB file");
        TempSettings temp;
        if (folder) {
            std::filesystem::create_directories(temp.file());
        } else {
            // 2 MB of padding after a valid line; Ember must not load, so the whole file is
            // treated as unusable.
            temp.dir().write("Vantelo/Vantelo.conf", "[General]\npalette=Ember\n" + std::string(2 * 1024 * 1024, '#'));
        }
        {
            Model model;
            EXPECT_EQ(model.palette(), Settings{}.palette);
            model.setPalette("Ember");
        }
        // The unusable entry is kept beside the settings file under a .unsafe suffix.
        EXPECT_TRUE(std::filesystem::exists(temp.dir() / "Vantelo/Vantelo.conf.unsafe"));
        EXPECT_EQ(Settings::load(QSettings("Vantelo", "Vantelo")).palette, "Ember") << "a fresh file is written";
    }
}

// A settings file linked to another file (here a stand-in for ~/.bashrc): the link is moved
// aside and the target is never rewritten; the fresh file is readable by the user alone, since
// it lists folders of the home.
TEST(Settings, ALinkPlantedAtTheSettingsFileIsNotWrittenThrough) {
    TempSettings temp;
    const auto victim = temp.dir().write("bashrc", "export PATH=/usr/bin\n");
    std::filesystem::create_directories(temp.file().parent_path());
    std::filesystem::create_symlink(victim, temp.file());
    {
        Model model;
        model.setPalette("Ember");
        // A moved-aside link is not reported as an issue.
        EXPECT_EQ(model.issue(), std::nullopt);
    }
    EXPECT_EQ(test::fileText(victim), "export PATH=/usr/bin\n");
    EXPECT_FALSE(std::filesystem::is_symlink(temp.file()));
    EXPECT_TRUE(std::filesystem::is_symlink(temp.file().string() + ".unsafe"));
    EXPECT_EQ(Settings::load(QSettings("Vantelo", "Vantelo")).palette, "Ember");
    struct stat info {};
    ASSERT_EQ(::stat(temp.file().c_str(), &info), 0);
    // The fresh file is readable and writable by its owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// A settings folder others may write into (where anyone could plant links) is not written into:
// the settings last the session, and the panel says why.
TEST(Settings, ASettingsFolderOthersCanWriteIntoIsRefused) {
    TempSettings temp;
    const auto folder = temp.file().parent_path();
    std::filesystem::create_directories(folder);
    // perms::all gives the folder mode 0777, writable by others.
    std::filesystem::permissions(folder, std::filesystem::perms::all);
    {
        Model model;
        ASSERT_TRUE(model.issue());
        EXPECT_NE(model.issue()->find("writable by others"), std::string::npos) << *model.issue();
        EXPECT_NE(model.issue()->find("this session only"), std::string::npos) << *model.issue();
        model.setPalette("Ember");
        EXPECT_EQ(model.palette(), "Ember");
        // Ember is still readable within this process while the Model lives, yet nothing reaches
        // the folder, as the check after the block shows.
        EXPECT_EQ(Settings::load(QSettings("Vantelo", "Vantelo")).palette, "Ember");
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST(Settings, PinListsSurviveARestart) {
    // The lists cover an empty list and names holding a comma or a quote, which must round-trip
    // unchanged.
    for (const std::vector<std::string>& pins : {std::vector<std::string>{}, {"CPU"}, {"a, b", "Disk Space", "x\"y"}}) {
        TempSettings temp;
        {
            Model model;
            model.setPins(pins);
        }
        Model reloaded;
        EXPECT_EQ(reloaded.pins(), pins);
    }
}

TEST(Settings, AppearanceModes) {
    EXPECT_EQ(appearanceMode("System"), AppearanceMode::system);
    EXPECT_EQ(appearanceMode("Dark"), AppearanceMode::dark);
    EXPECT_EQ(appearanceMode("Light"), AppearanceMode::light);
    // Matching is case-sensitive, and an unknown name maps to light, not system.
    EXPECT_EQ(appearanceMode("dark"), AppearanceMode::light);
}

}  // namespace
}  // namespace vantelo
