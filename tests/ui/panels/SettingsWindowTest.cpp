#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <fstream>
#include <sstream>

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include "PanelFixture.h"
#include "support/BusyHistory.h"
#include "support/ReadableText.h"
#include "ui/settings/Autostart.h"
#include "ui/settings/SettingsWindow.h"

namespace vantelo {
namespace {

// Stands in for the desktop's file browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> opened;
public slots:
    void openUrl(const QUrl& url) { opened.push_back(url); }
};

std::string stored(const char* key) {
    return QSettings("Vantelo", "Vantelo").value(key).toStringList().join(",").toStdString();
}

// Pixels within a small distance of `ink`.
int inkedPixels(const QImage& image, const QColor& ink) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += c.alpha() >= 128 &&
                 std::abs(c.red() - ink.red()) + std::abs(c.green() - ink.green()) + std::abs(c.blue() - ink.blue()) <
                     24;
        }
    }
    return n;
}

class SettingsWindowTest : public test::PanelFixture {
protected:
    SettingsWindowTest() : model(makeModel()), window(SettingsWindow::shared(*model)) {}
    template <typename T>
    T* child(const char* name) const {
        T* found = window.findChild<T*>(name);
        EXPECT_TRUE(found) << name;
        return found;
    }
    void choose(const char* name, const char* label) {
        auto* box = child<QComboBox>(name);
        const int index = box->findText(label);
        ASSERT_GE(index, 0) << label;
        box->setCurrentIndex(index);
        emit box->activated(index);
    }

    // Runs `check` once in every palette, light and dark, with the window showing it.
    void inEveryPalette(const std::function<void(const std::string& palette, bool dark)>& check) {
        for (const std::string& palette : InstrumentTheme::paletteNames()) {
            for (const bool dark : {false, true}) {
                SCOPED_TRACE(palette + (dark ? " Dark" : " Light"));
                model->setPalette(palette);
                model->setAppearance(dark ? "Dark" : "Light");
                settle();
                check(palette, dark);
            }
        }
    }

    std::unique_ptr<Model> model;
    SettingsWindow& window;
};

TEST_F(SettingsWindowTest, OneFixedWindowWithThreePanes) {
    EXPECT_EQ(window.windowTitle(), "Vantelo Settings");
    EXPECT_EQ(window.size(), QSize(490, 500));
    EXPECT_EQ(window.minimumSize(), window.maximumSize()) << "not resizable";
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
    ASSERT_EQ(window.tabs().count(), 3);
    EXPECT_EQ(window.tabs().tabText(0), "Appearance");
    EXPECT_EQ(window.tabs().tabText(1), "Menu Bar");
    EXPECT_EQ(window.tabs().tabText(2), "Wishes");
    const QWidget* wishes = window.tabs().widget(2);
    const auto texts = test::visibleTexts(wishes);
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "Suggestions run locally. Submitting a custom wish sends its text to your signed-in "
                        "command-line provider."),
              texts.end());
}

TEST_F(SettingsWindowTest, OpeningTwiceGivesTheSameWindowOnTheLastTab) {
    SettingsWindow& first = SettingsWindow::open(*model);
    EXPECT_EQ(&first, &window);
    EXPECT_TRUE(first.isVisible());
    first.tabs().setCurrentIndex(2);
    first.close();
    settle();
    EXPECT_FALSE(first.isVisible());
    SettingsWindow& second = SettingsWindow::open(*model);
    EXPECT_EQ(&second, &first);
    EXPECT_TRUE(second.isVisible());
    EXPECT_EQ(second.tabs().currentIndex(), 2);
    second.close();
}

TEST_F(SettingsWindowTest, EveryControlWritesItsKeyAtOnce) {
    struct Case {
        const char* key;
        std::function<void()> act;
        std::string expected;
    };
    const Case cases[] = {
        {"appearance", [&] { child<QAbstractButton>("Dark")->click(); }, "Dark"},
        {"appearance", [&] { child<QAbstractButton>("Light")->click(); }, "Light"},
        {"palette", [&] { child<QAbstractButton>("Ember")->click(); }, "Ember"},
        {"palette", [&] { child<QAbstractButton>("Graphite")->click(); }, "Graphite"},
        {"cpuMenuStyle", [&] { choose("cpuStyle", "Total load history"); }, "History"},
        {"cpuMenuStyle", [&] { choose("cpuStyle", "Cluster load"); }, "Clusters"},
        {"provider", [&] { choose("provider", "Claude Code"); }, "Claude Code"},
        {"trayIcons", [&] { choose("trayIcons", "Light, for dark panels"); }, "Light"},
        {"trayIcons", [&] { choose("trayIcons", "Automatic"); }, "Automatic"},
        {"pins", [&] { child<QCheckBox>("Memory")->click(); }, "CPU,Network,Memory"},
        {"pins", [&] { child<QCheckBox>("CPU")->click(); }, "Network,Memory"},
        {"pins", [&] { child<QCheckBox>("CPU")->click(); }, "Network,Memory,CPU"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        c.act();
        // Read back from the file, as the next launch would.
        EXPECT_EQ(stored(c.key), c.expected);
    }
    // The controls show what the Model holds when it changes elsewhere.
    model->setPinned("Disk Space", true);
    model->setPalette("Cobalt");
    settle();
    EXPECT_TRUE(child<QCheckBox>("Disk Space")->isChecked());
    EXPECT_TRUE(child<QAbstractButton>("Cobalt")->isChecked());
    EXPECT_FALSE(child<QAbstractButton>("Graphite")->isChecked());
    EXPECT_EQ(child<QAbstractButton>("Cobalt")->accessibleDescription(), "Selected");
}

TEST_F(SettingsWindowTest, SavedGaugesGetPinsLabelledByTitle) {
    data_.write("Gauges/A1B2.json", R"({"version":1,"title":"Compiler load","sensor":"cpu","chart":"line"})");
    model->reloadRecipes();
    settle();
    ASSERT_EQ(model->recipes().size(), 1u);
    const std::string id = model->recipes()[0].id;
    auto* pin = window.findChild<QCheckBox*>(QString::fromStdString(id));
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->text(), "Compiler load");
    pin->click();
    EXPECT_EQ(stored("pins"), "CPU,Network," + id);
}

TEST_F(SettingsWindowTest, GaugeFileButtons) {
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "openUrl");
    child<QPushButton>("openGaugeFiles")->click();
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(catcher.opened.size(), 1u);
    EXPECT_EQ(catcher.opened[0].toLocalFile().toStdString(), (data_ / "Gauges").string());

    // A gauge folder that cannot be listed: the failure lands in the Model's issue.
    data_.write("Gauges", "a file where the folder belongs");
    child<QPushButton>("reloadFiles")->click();
    ASSERT_TRUE(model->issue());
    EXPECT_FALSE(model->issue()->empty());
}

TEST_F(SettingsWindowTest, GaugeFileButtonsAnswerInTheWindowUntilItCloses) {
    SettingsWindow::open(*model);
    window.tabs().setCurrentIndex(2);
    auto* status = child<QLabel>("gaugeFilesStatus");
    auto shown = [&] { return status->isVisible() ? status->text().toStdString() : std::string("(hidden)"); };
    EXPECT_EQ(shown(), "(hidden)");

    // The popup that shows the Model's issue closed when Settings opened: the answer is here.
    data_.write("Gauges/good.json", R"({"version":1,"title":"Load","sensor":"cpu","chart":"line"})");
    data_.write("Gauges/bad.json", "{ not a recipe");
    child<QPushButton>("reloadFiles")->click();
    EXPECT_EQ(shown(), "Invalid gauge files: bad.json");
    EXPECT_EQ(model->issue(), "Invalid gauge files: bad.json");
    data_.write("Gauges/bad.json", R"({"version":1,"title":"Disk","sensor":"diskRead","chart":"bars"})");
    child<QPushButton>("reloadFiles")->click();
    EXPECT_EQ(shown(), "Reloaded 2 gauge files.");

    // No file browser to hand the folder to (none is set up off screen): saying so, not nothing.
    child<QPushButton>("openGaugeFiles")->click();
    EXPECT_EQ(shown(), "No file browser could be started for " + (data_ / "Gauges").string() +
                           ". Open that folder yourself, or install xdg-utils.");
    // Closed and opened again, the window has nothing stale to say.
    window.close();
    SettingsWindow::open(*model);
    EXPECT_EQ(shown(), "(hidden)");
}

TEST_F(SettingsWindowTest, EveryPaneFitsTheFixedWindowAndItsTabCarriesItsSymbol) {
    // A reading, so the Appearance pane shows its chip preview below the tiles.
    model->merge(test::busyHistory(3, test::origin));
    SettingsWindow::open(*model);
    for (int i = 0; i < window.tabs().count(); ++i) {
        SCOPED_TRACE(window.tabs().tabText(i).toStdString());
        window.tabs().setCurrentIndex(i);
        settle();
        QWidget* page = window.tabs().widget(i);
        if (auto* scroll = qobject_cast<QScrollArea*>(page)) {
            EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
        }
        for (QWidget* part : page->findChildren<QWidget*>()) {
            if (!part->isVisibleTo(page) || part->inherits("QScrollBar")) continue;
            const QRect place(part->mapTo(page, QPoint(0, 0)), part->size());
            EXPECT_TRUE(page->rect().contains(place))
                << part->metaObject()->className() << " " << part->objectName().toStdString() << " reaches "
                << place.bottom() << " of " << page->height();
        }
        // Our own drawing, in the palette's ink.
        const QImage symbol = window.tabs().tabIcon(i).pixmap(QSize(16, 16)).toImage();
        EXPECT_GT(inkedPixels(symbol, InstrumentTheme("Phosphor", false).ink), 12);
    }
}

TEST_F(SettingsWindowTest, EveryWordReadableInEveryPalette) {
    model->merge(test::busyHistory(3, test::origin));
    SettingsWindow::open(*model);
    inEveryPalette([&](const std::string&, bool) {
        for (int i = 0; i < window.tabs().count(); ++i) {
            window.tabs().setCurrentIndex(i);
            settle();
            const auto faults = test::unreadableTexts(&window);
            EXPECT_TRUE(faults.empty()) << window.tabs().tabText(i).toStdString() << ": " << faults.front();
        }
    });
}

// Shown and active, so key presses move the focus as they do for a user.
void openActive(SettingsWindow& window, Model& model) {
    SettingsWindow::open(model);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

TEST_F(SettingsWindowTest, TabWalksEveryPaneTopToBottomOverNamedControls) {
    // Saved gauges get their pins after the window is built: they must still fall in line.
    data_.write("Gauges/A1B2.json", R"({"version":1,"title":"Compiler load","sensor":"cpu","chart":"line"})");
    model->reloadRecipes();
    ASSERT_EQ(model->recipes().size(), 1u);
    openActive(window, *model);
    struct Case {
        int pane;
        std::vector<std::string> mustReach;
    };
    const Case cases[] = {
        {0, {"System", "Graphite", "Ember"}},
        {1, {"cpuStyle", "trayIcons", "CPU", "Disk Space", model->recipes()[0].id, "startAtLogin"}},
        {2, {"provider", "openGaugeFiles", "reloadFiles"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(window.tabs().tabText(c.pane).toStdString());
        window.tabs().setCurrentIndex(c.pane);
        settle();
        QWidget* page = window.tabs().widget(c.pane);
        window.tabs().tabBar()->setFocus(Qt::TabFocusReason);
        std::vector<std::string> reached;
        int lastY = -1;
        // Round the pane from the tab bar until the focus leaves the pane again.
        for (int press = 0; press < 40; ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* stop = QApplication::focusWidget();
            ASSERT_TRUE(stop);
            if (!page->isAncestorOf(stop) && stop != page) break;
            const std::string what = stop->metaObject()->className() + std::string(" ") +
                                     stop->objectName().toStdString();
            reached.push_back(stop->objectName().toStdString());
            EXPECT_TRUE(stop->isVisible()) << what;
            EXPECT_FALSE(stop->size().isEmpty()) << what;
            QAccessibleInterface* read = QAccessible::queryAccessibleInterface(stop);
            ASSERT_TRUE(read) << what;
            EXPECT_FALSE(read->text(QAccessible::Name).trimmed().isEmpty()) << what << " has no name";
            const int y = stop->mapTo(page, QPoint(0, 0)).y();
            EXPECT_GE(y, lastY) << what << " comes after a stop below it";
            lastY = std::max(lastY, y);
        }
        std::string walk;
        for (const std::string& name : reached) walk += name + " ";
        for (const std::string& name : c.mustReach)
            EXPECT_NE(std::find(reached.begin(), reached.end(), name), reached.end()) << name << " not in " << walk;
    }
}

TEST_F(SettingsWindowTest, AFocusedTileShowsItsFocusInEveryPalette) {
    openActive(window, *model);
    window.tabs().setCurrentIndex(0);
    inEveryPalette([&](const std::string& palette, bool dark) {
        // The chosen tile and one not chosen: focus must show beside either border.
        for (const std::string& name : {palette, std::string(palette == "Cobalt" ? "Ember" : "Cobalt")}) {
            SCOPED_TRACE(name);
            auto* tile = child<QAbstractButton>(name.c_str());
            ASSERT_TRUE(tile);
            window.tabs().tabBar()->setFocus(Qt::TabFocusReason);
            settle();
            const QImage unfocused = tile->grab().toImage();
            tile->setFocus(Qt::TabFocusReason);
            settle();
            ASSERT_TRUE(tile->hasFocus());
            const QImage focused = tile->grab().toImage();
            ASSERT_EQ(focused.size(), unfocused.size());
            EXPECT_NE(focused, unfocused);
            // The ring is in the tile's own ink: a ring's worth more of that colour when focused.
            const QColor ink = InstrumentTheme(name, dark).ink;
            EXPECT_GT(inkedPixels(focused, ink), inkedPixels(unfocused, ink) + 2 * tile->width());
        }
    });
}

TEST_F(SettingsWindowTest, StartAtLoginWritesAndRemovesTheAutostartEntry) {
    const auto entry = config_ / "autostart/vantelo.desktop";
    EXPECT_EQ(Autostart::entryFile(), entry);
    auto* login = child<QCheckBox>("startAtLogin");
    EXPECT_FALSE(login->isChecked());
    login->click();
    ASSERT_TRUE(std::filesystem::exists(entry));
    const std::string text = test::fileText(entry);
    EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);
    EXPECT_NE(text.find("Type=Application\n"), std::string::npos);
    EXPECT_NE(text.find("Exec=\"" + QCoreApplication::applicationFilePath().toStdString() + "\"\n"), std::string::npos);
    EXPECT_TRUE(login->isChecked());
    login->click();
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_FALSE(login->isChecked());
}

TEST_F(SettingsWindowTest, StartAtLoginNamesTheProgramBareWhenPathFindsIt) {
    const std::filesystem::path self = QCoreApplication::applicationFilePath().toStdString();
    std::filesystem::create_directories(config_ / "bin");
    std::filesystem::create_symlink(self, config_ / "bin/vantelo");
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (config_ / "bin").c_str(), 1);
    child<QCheckBox>("startAtLogin")->click();
    ::setenv("PATH", oldPath.c_str(), 1);
    const std::string text = test::fileText(config_ / "autostart/vantelo.desktop");
    EXPECT_NE(text.find("\nExec=vantelo\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nIcon=vantelo\n"), std::string::npos) << text;
}

TEST(Autostart, ExecQuotesReservedCharacters) {
    const std::string text = Autostart::entryText("/opt/my \"apps\"/50%/$HOME/vantelo", "/opt/my \"apps\"/50%/$HOME");
    EXPECT_NE(text.find(R"(Exec="/opt/my \\"apps\\"/50%%/\\$HOME/vantelo")"), std::string::npos) << text;
}

class StoredSettingsTest : public test::PanelFixture {};

TEST_F(StoredSettingsTest, UnknownAppearanceBehavesAsLight) {
    storeSettings("appearance=Sepia\npalette=Ember\ncpuMenuStyle=Bars\n");
    auto model = makeModel();
    SettingsWindow& window = SettingsWindow::shared(*model);
    EXPECT_EQ(window.palette().color(QPalette::Window), InstrumentTheme("Ember", false).paper);
    EXPECT_TRUE(window.findChild<QToolButton*>("Light")->isChecked());
    // Shown, not rewritten: nothing is stored until the user picks.
    EXPECT_EQ(window.findChild<QComboBox*>("cpuStyle")->currentText(), "Bars");
    EXPECT_EQ(QSettings("Vantelo", "Vantelo").value("appearance").toString(), "Sepia");
}

TEST_F(StoredSettingsTest, WindowGoesWithItsModel) {
    auto first = makeModel();
    QPointer<SettingsWindow> window = &SettingsWindow::shared(*first);
    first.reset();
    EXPECT_TRUE(window.isNull());
    auto second = makeModel();
    EXPECT_NE(&SettingsWindow::shared(*second), nullptr);
}

}  // namespace
}  // namespace vantelo

#include "SettingsWindowTest.moc"
