#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "support/TempDir.h"
#include "ui/settings/Autostart.h"

namespace vantelo {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one test and puts the old value back.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

class AutostartTest : public ::testing::Test {
protected:
    fs::path program(const std::string& relative, fs::perms mode = fs::perms::owner_all) const {
        const fs::path file = tmp.write(relative, "#!/bin/sh\n");
        fs::permissions(file, mode);
        return file;
    }
    std::string execLine(const fs::path& executable, const std::string& searchPath) const {
        const std::string text = Autostart::entryText(executable, searchPath);
        const auto start = text.find("\nExec=");
        if (start == std::string::npos) return "";
        return text.substr(start + 6, text.find('\n', start + 1) - start - 6);
    }
    test::TempDir tmp;
    ScopedVariable config{"XDG_CONFIG_HOME", (tmp / "config").string()};
};

TEST_F(AutostartTest, ExecNamesTheProgramOnlyWhenPathFindsThisVeryFile) {
    const fs::path installed = program("prefix/bin/vantelo");
    program("other/vantelo");
    program("plain/vantelo", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directories(tmp / "links");
    fs::create_symlink(installed, tmp / "links/vantelo");
    fs::create_directories(tmp / "folder/vantelo");
    const std::string bin = (tmp / "prefix/bin").string(), other = (tmp / "other").string();
    const std::string quoted = "\"" + installed.string() + "\"";

    struct Case {
        std::string searchPath;
        std::string exec;
    };
    for (const Case& c : {
             Case{bin, "vantelo"},
             Case{"/usr/bin:" + bin + ":/bin", "vantelo"},
             Case{(tmp / "links").string(), "vantelo"},
             // Not executable, or a folder: a shell would pass over them too.
             Case{(tmp / "plain").string() + ":" + (tmp / "folder").string() + ":" + bin, "vantelo"},
             // Another vantelo comes first: at login that one would start.
             Case{other + ":" + bin, quoted},
             Case{"", quoted},
             Case{(tmp / "nowhere").string(), quoted},
             // A relative entry depends on where the session starts.
             Case{"prefix/bin", quoted},
         }) {
        EXPECT_EQ(execLine(installed, c.searchPath), c.exec) << c.searchPath;
    }
    // Started through the link, the program is still the same file.
    EXPECT_EQ(execLine(tmp / "links/vantelo", bin), "vantelo");
}

TEST_F(AutostartTest, EntryNamesTheInstalledIcon) {
    const std::string launcher = test::fileText(fs::path(VANTELO_FIXTURES) / "../../data/vantelo.desktop");
    const auto icon = launcher.find("\nIcon=");
    ASSERT_NE(icon, std::string::npos) << launcher;
    const std::string line = launcher.substr(icon, launcher.find('\n', icon + 1) - icon + 1);
    EXPECT_NE(Autostart::entryText("/opt/vantelo/bin/vantelo", "").find(line), std::string::npos) << line;
}

TEST_F(AutostartTest, WritingReplacesLinksAndNeverWritesThroughThem) {
    const fs::path entry = Autostart::entryFile();
    ASSERT_EQ(entry, tmp / "config/autostart/vantelo.desktop");
    const fs::path victim = tmp.write("victim", "precious\n");
    const fs::path otherVictim = tmp.write("other-victim", "precious\n");
    fs::create_directories(entry.parent_path());
    fs::create_symlink(victim, entry);
    fs::create_symlink(otherVictim, entry.string() + ".partial");

    ASSERT_EQ(Autostart::setEnabled(true, "/opt/vantelo/bin/vantelo"), std::nullopt);
    EXPECT_EQ(test::fileText(victim), "precious\n");
    EXPECT_EQ(test::fileText(otherVictim), "precious\n");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(entry)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(entry.string() + ".partial")));
    EXPECT_TRUE(Autostart::enabled());

    fs::remove(entry);
    fs::create_symlink(victim, entry);
    ASSERT_EQ(Autostart::setEnabled(false, "/opt/vantelo/bin/vantelo"), std::nullopt);
    EXPECT_FALSE(fs::exists(fs::symlink_status(entry)));
    EXPECT_EQ(test::fileText(victim), "precious\n");
}

TEST_F(AutostartTest, EntryThatIsNoFileReadsAsOffWithoutWaiting) {
    const fs::path entry = Autostart::entryFile();
    fs::create_directories(entry.parent_path());
    ASSERT_EQ(::mkfifo(entry.c_str(), 0600), 0);
    EXPECT_FALSE(Autostart::enabled());
    fs::remove(entry);
    tmp.write("config/autostart/vantelo.desktop", "[Desktop Entry]\nHidden=true\n");
    EXPECT_FALSE(Autostart::enabled());
}

}  // namespace
}  // namespace vantelo
