#include "ui/settings/SettingsWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "base/Failure.h"
#include "probes/ChipHardware.h"
#include "ui/chip/ChipView.h"
#include "ui/settings/Autostart.h"
#include "ui/settings/ThemeTile.h"
#include "ui/status/SystemSymbol.h"
#include "ui/theme/Accessibility.h"
#include "ui/theme/ActiveTheme.h"
#include "ui/theme/DropDown.h"
#include "ui/theme/SegmentedControl.h"

namespace vantelo {
namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

const char* const builtInPins[] = {"CPU", "Network", "Memory", "Disk Space"};
const char* const appearances[] = {"System", "Light", "Dark"};
struct Pane {
    const char* label;
    const char* symbol;
};
const Pane panes[] = {{"Appearance", "paintpalette"}, {"Menu Bar", "menubar.rectangle"}, {"Wishes", "wand.and.stars"}};
constexpr int tabSymbolSize = 16;
struct Choice {
    const char* label;
    const char* value;
};
const Choice cpuStyles[] = {
    {"One bar per core", "Cores"}, {"Cluster load", "Clusters"}, {"Total load history", "History"}};
const Choice providers[] = {{"Codex", "Codex"}, {"Claude Code", "Claude Code"}};
const Choice trayIconColours[] = {
    {"Automatic", "Automatic"}, {"Light, for dark panels", "Light"}, {"Dark, for light panels", "Dark"}};

// One palette preview; a click chooses its palette. It shows the mini chip view once a Reading
// exists, and stays one element for accessibility.
class TileButton : public QAbstractButton {
public:
    TileButton(const std::string& palette, QWidget* parent) : QAbstractButton(parent), palette_(palette) {
        setObjectName(qs(palette));
        setMinimumHeight(int(ThemeTile::minimumHeight));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCheckable(true);
        // One palette of four: a choice, not a switch.
        readAsRadioButton(this);
    }
    ThemeTile look() const { return {InstrumentTheme(palette_, dark_), isChecked()}; }
    void present(bool dark, bool chosen, const Model& model, bool live) {
        dark_ = dark;
        {
            const QSignalBlocker block(this);
            setChecked(chosen);
        }
        const ThemeTile tile = look();
        if (live) chip_ = tile.chip(model.history(), model.stale(), model.chipEnd(), ChipHardware::current());
        setAccessibleName(tile.accessibleName());
        setAccessibleDescription(tile.accessibleValue());
        const int height = int(std::ceil(ThemeTile::sizeFor(QSizeF(width(), 0), chip_ ? &*chip_ : nullptr).height()));
        if (height != minimumHeight()) {
            setMinimumHeight(height);
            updateGeometry();
        }
        update();
    }
    QSize sizeHint() const override { return {100, minimumHeight()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const ThemeTile tile = look();
        tile.draw(painter, size(), chip_ ? &*chip_ : nullptr);
        // Space chooses the focused palette: a keyboard user has to see which one that is. The
        // ring sits in the padding, clear of the border that marks the chosen palette.
        if (hasFocus()) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(tile.theme.ink, 2));
            painter.setBrush(Qt::NoBrush);
            const double inset = ThemeTile::padding - 1.5;
            painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), ThemeTile::cornerRadius,
                                    ThemeTile::cornerRadius);
        }
    }

private:
    std::string palette_;
    bool dark_ = false;
    std::optional<ChipPlan> chip_;
};

// The chip meter preview: the full chip view on a rounded ground, while a Reading exists.
class ChipPreview : public QWidget {
public:
    static constexpr int inset = 6;
    explicit ChipPreview(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("chipPreview"));
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(inset, inset, inset, inset);
        view_ = new ChipView(this);
        layout->addWidget(view_, 0, Qt::AlignLeft | Qt::AlignTop);
        layout->addStretch(1);
        hide();
    }
    void present(const InstrumentTheme& theme, const Model& model) {
        theme_ = theme;
        setVisible(!model.history().empty());
        view_->showModel(model, theme);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(theme_.rule, 1));
        painter.setBrush(theme_.paper);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }

private:
    ChipView* view_ = nullptr;
    InstrumentTheme theme_{"Phosphor", false};
};

template <typename Choices>
void fill(QComboBox* box, const Choices& choices) {
    for (const Choice& c : choices) box->addItem(QString::fromUtf8(c.label), QString::fromUtf8(c.value));
}

// Shows the stored value; a value outside the list shows as itself, so nothing is silently changed.
void showChoice(QComboBox* box, const std::string& value) {
    const QSignalBlocker block(box);
    int index = box->findData(qs(value));
    if (index < 0) {
        box->addItem(qs(value), qs(value));
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
}

}  // namespace

SettingsWindow& SettingsWindow::shared(Model& model) {
    static QPointer<SettingsWindow> window;
    if (window && window->model_ == &model) return *window;
    delete window;
    window = new SettingsWindow(model);
    SettingsWindow* made = window;
    connect(&model, &QObject::destroyed, made, [made] { delete made; });
    return *made;
}

SettingsWindow& SettingsWindow::open(Model& model) {
    SettingsWindow& window = shared(model);
    window.show();
    window.raise();
    window.activateWindow();
    return window;
}

SettingsWindow::SettingsWindow(Model& model)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      model_(&model),
      theme_("Phosphor", false) {
    setObjectName(QStringLiteral("settings"));
    setWindowTitle(QStringLiteral("Vantelo Settings"));
    setFixedSize(windowWidth, windowHeight);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tabs_ = new QTabWidget(this);
    tabs_->setDocumentMode(true);
    tabs_->setIconSize(QSize(tabSymbolSize, tabSymbolSize));
    tabs_->addTab(appearancePane(), QString::fromUtf8(panes[0].label));
    tabs_->addTab(menuBarPane(), QString::fromUtf8(panes[1].label));
    tabs_->addTab(wishesPane(), QString::fromUtf8(panes[2].label));
    layout->addWidget(tabs_);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    connect(&model, &Model::changed, this, &SettingsWindow::refresh);
    refresh();
}

QVBoxLayout* SettingsWindow::paneLayout(QWidget* pane, const char* name) {
    auto* layout = new QVBoxLayout(pane);
    // Close enough that the Appearance pane, with two rows of cores in its preview, fits the fixed
    // window without a scroll bar.
    layout->setContentsMargins(20, 12, 20, 10);
    layout->setSpacing(6);
    auto* heading = new QLabel(QString::fromUtf8(name), pane);
    heading->setObjectName(QStringLiteral("heading"));
    headings_.push_back(heading);
    layout->addWidget(heading);
    return layout;
}

QWidget* SettingsWindow::appearancePane() {
    // The preview of a many-core machine is taller than the window: the pane scrolls then.
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("appearanceScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setBackgroundRole(QPalette::Window);
    // Otherwise the scroll area is a Tab stop of its own that shows nothing and has no name.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* pane = new QWidget;
    pane->setObjectName(QStringLiteral("appearance"));
    QVBoxLayout* layout = paneLayout(pane, "Appearance");
    std::vector<QString> labels;
    for (const char* name : appearances) labels.push_back(QString::fromUtf8(name));
    appearance_ = new SegmentedControl(labels, pane);
    appearance_->setObjectName(QStringLiteral("appearancePicker"));
    appearance_->setAccessibleName(QStringLiteral("Appearance"));
    appearance_->setFixedWidth(270);
    connect(appearance_, &SegmentedControl::chosenByUser, this, [this](int index) {
        if (model_) model_->setAppearance(appearances[index]);
    });
    // The picker is labelled by the pane's heading, on the heading's line: a row of its own would
    // say "Appearance" twice and push the chip preview below the window's fixed height.
    QLayoutItem* heading = layout->takeAt(0);
    auto* top = new QHBoxLayout;
    top->addWidget(heading->widget());
    delete heading;
    top->addStretch(1);
    top->addWidget(appearance_);
    layout->insertLayout(0, top);

    layout->addWidget(new QLabel(QStringLiteral("Theme"), pane));
    tiles_ = new QWidget(pane);
    tiles_->setObjectName(QStringLiteral("themeTiles"));
    auto* grid = new QGridLayout(tiles_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    int i = 0;
    for (const std::string& name : InstrumentTheme::paletteNames()) {
        auto* tile = new TileButton(name, tiles_);
        grid->addWidget(tile, i / 2, i % 2);
        ++i;
        connect(tile, &QAbstractButton::clicked, this, [this, name] {
            if (model_) model_->setPalette(name);
        });
    }
    layout->addWidget(tiles_);
    previewTitle_ = new QLabel(QStringLiteral("Chip meter preview"), pane);
    previewTitle_->setObjectName(QStringLiteral("chipPreviewTitle"));
    previewTitle_->hide();
    layout->addWidget(previewTitle_);
    preview_ = new ChipPreview(pane);
    layout->addWidget(preview_);
    layout->addStretch(1);
    scroll->setWidget(pane);
    return scroll;
}

QWidget* SettingsWindow::menuBarPane() {
    auto* pane = new QWidget;
    pane->setObjectName(QStringLiteral("menuBar"));
    QVBoxLayout* layout = paneLayout(pane, "Menu Bar");
    auto* form = new QFormLayout;
    cpuStyle_ = new QComboBox(pane);
    cpuStyle_->setObjectName(QStringLiteral("cpuStyle"));
    fill(cpuStyle_, cpuStyles);
    connect(cpuStyle_, &QComboBox::activated, this, [this](int index) {
        if (model_) model_->setCpuMenuStyle(cpuStyle_->itemData(index).toString().toStdString());
    });
    form->addRow(QStringLiteral("CPU graph"), cpuStyle_);
    // For trays that say nothing of their colour; Automatic follows the panel and the desktop.
    trayIcons_ = new QComboBox(pane);
    trayIcons_->setObjectName(QStringLiteral("trayIcons"));
    fill(trayIcons_, trayIconColours);
    connect(trayIcons_, &QComboBox::activated, this, [this](int index) {
        if (model_) model_->setTrayIcons(trayIcons_->itemData(index).toString().toStdString());
    });
    form->addRow(QStringLiteral("Icon colour"), trayIcons_);
    layout->addLayout(form);

    layout->addWidget(new QLabel(QStringLiteral("Pinned signals"), pane));
    auto* pinBox = new QWidget(pane);
    pinBox->setObjectName(QStringLiteral("pins"));
    pins_ = new QVBoxLayout(pinBox);
    pins_->setContentsMargins(8, 0, 0, 0);
    layout->addWidget(pinBox);

    login_ = new QCheckBox(QStringLiteral("Start at login"), pane);
    login_->setObjectName(QStringLiteral("startAtLogin"));
    login_->setChecked(Autostart::enabled());
    connect(login_, &QCheckBox::toggled, this, [this](bool on) {
        const auto failure = Autostart::setEnabled(on, QCoreApplication::applicationFilePath().toStdString());
        if (failure && model_) model_->setIssue(*failure);
        const QSignalBlocker block(login_);
        login_->setChecked(Autostart::enabled());
    });
    layout->addWidget(login_);
    layout->addStretch(1);
    return pane;
}

QWidget* SettingsWindow::wishesPane() {
    auto* pane = new QWidget;
    pane->setObjectName(QStringLiteral("wishes"));
    QVBoxLayout* layout = paneLayout(pane, "Wishes");
    auto* form = new QFormLayout;
    provider_ = new QComboBox(pane);
    provider_->setObjectName(QStringLiteral("provider"));
    fill(provider_, providers);
    connect(provider_, &QComboBox::activated, this, [this](int index) {
        if (model_) model_->setProvider(provider_->itemData(index).toString().toStdString());
    });
    form->addRow(QStringLiteral("Draft custom wishes with"), provider_);
    layout->addLayout(form);
    auto* note = new QLabel(QStringLiteral("Suggestions run locally. Submitting a custom wish sends its text to your "
                                           "signed-in command-line provider."),
                            pane);
    note->setObjectName(QStringLiteral("note"));
    note->setWordWrap(true);
    layout->addWidget(note);

    layout->addWidget(new QLabel(QStringLiteral("Gauge files"), pane));
    auto* buttons = new QHBoxLayout;
    auto* openFiles = new QPushButton(QStringLiteral("Open gauge files"), pane);
    openFiles->setObjectName(QStringLiteral("openGaugeFiles"));
    auto* reload = new QPushButton(QStringLiteral("Reload files"), pane);
    reload->setObjectName(QStringLiteral("reloadFiles"));
    connect(openFiles, &QPushButton::clicked, this, &SettingsWindow::openFiles);
    connect(reload, &QPushButton::clicked, this, &SettingsWindow::reloadFiles);
    buttons->addWidget(openFiles);
    buttons->addWidget(reload);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    filesStatus_ = new QLabel(pane);
    filesStatus_->setObjectName(QStringLiteral("gaugeFilesStatus"));
    filesStatus_->setWordWrap(true);
    filesStatus_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    filesStatus_->hide();
    layout->addWidget(filesStatus_);
    layout->addStretch(1);
    return pane;
}

void SettingsWindow::reloadFiles() {
    if (!model_) return;
    // The popup that would show the Model's issue closed when this window opened: the outcome is
    // told here too.
    try {
        const std::vector<std::string> invalid = model_->reloadRecipes();
        if (invalid.empty()) {
            const std::size_t count = model_->recipes().size();
            showFilesStatus(QStringLiteral("Reloaded %1 gauge file%2.").arg(qulonglong(count)).arg(QLatin1String(count == 1 ? "" : "s")), false);
        } else {
            showFilesStatus(qs(model_->issue().value_or("")), true);
        }
    } catch (const Failure& failure) {
        model_->setIssue(failure.errorDescription);
        showFilesStatus(qs(failure.errorDescription.value_or("")), true);
    }
}

void SettingsWindow::openFiles() {
    if (!model_) return;
    const std::filesystem::path folder = model_->recipesDirectory();
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(qs(folder.string())))) {
        filesStatus_->hide();
        return;
    }
    showFilesStatus(qs("No file browser could be started for " + folder.string() +
                       ". Open that folder yourself, or install xdg-utils."),
                    true);
}

void SettingsWindow::showFilesStatus(const QString& text, bool problem) {
    filesStatus_->setText(text);
    filesStatus_->setProperty("problem", problem);
    tintStatus();
    filesStatus_->show();
}

void SettingsWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A closed window's last answer no longer holds when it opens again.
    filesStatus_->hide();
}

void SettingsWindow::rebuildPins() {
    std::vector<std::pair<std::string, std::string>> items;  // id, label
    for (const char* name : builtInPins) items.emplace_back(name, name);
    for (const SavedGauge& gauge : model_->recipes()) items.emplace_back(gauge.id, gauge.recipe.title);
    std::vector<std::string> ids;
    for (const auto& item : items) ids.push_back(item.first + '\x1f' + item.second);
    if (ids != pinItems_) {
        pinItems_ = ids;
        while (QLayoutItem* old = pins_->takeAt(0)) {
            delete old->widget();
            delete old;
        }
        for (const auto& [id, label] : items) {
            auto* pin = new QCheckBox(qs(label));
            pin->setObjectName(qs(id));
            connect(pin, &QCheckBox::toggled, this, [this, id = id](bool on) {
                if (model_) model_->setPinned(id, on);
            });
            pins_->addWidget(pin);
        }
        // New pins join the end of the focus chain, after "Start at login" below them: Tab
        // follows the page from top to bottom instead.
        QWidget* previous = trayIcons_;
        for (int i = 0; i < pins_->count(); ++i) {
            QWidget* pin = pins_->itemAt(i)->widget();
            QWidget::setTabOrder(previous, pin);
            previous = pin;
        }
        QWidget::setTabOrder(previous, login_);
    }
    const auto& pins = model_->pins();
    for (int i = 0; i < pins_->count(); ++i) {
        auto* pin = static_cast<QCheckBox*>(pins_->itemAt(i)->widget());
        const QSignalBlocker block(pin);
        pin->setChecked(std::find(pins.begin(), pins.end(), items[std::size_t(i)].first) != pins.end());
    }
}

void SettingsWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
}

void SettingsWindow::applyTheme() {
    setPalette(widgetPalette(theme_, QApplication::palette()));
    const QFont body = bodyFont(theme_);
    setFont(body);
    for (QLabel* heading : headings_) heading->setFont(theme_.heading());
    for (int i = 0; i < tabs_->count(); ++i)
        tabs_->setTabIcon(i, SystemSymbol::tinted(panes[i].symbol, theme_.ink, tabSymbolSize));
    appearance_->applyTheme(theme_, SegmentedControl::tintFor(theme_), body);
    for (QComboBox* box : {cpuStyle_, trayIcons_, provider_}) styleDropDown(box, theme_, body);
    filesStatus_->setFont(captionFont(theme_));
    tintStatus();
}

void SettingsWindow::tintStatus() {
    const QColor colour = filesStatus_->property("problem").toBool() ? theme_.secondary : theme_.muted;
    filesStatus_->setPalette(withTextColour(filesStatus_->palette(), colour));
}

void SettingsWindow::refresh() {
    if (!model_) return;
    InstrumentTheme theme = activeTheme(model_->palette(), model_->appearance());
    // Readings arrive every two seconds; the styles change only with the palette.
    if (!themed_ || !(theme == theme_)) {
        theme_ = std::move(theme);
        themed_ = true;
        applyTheme();
    }

    // An appearance outside the list draws light, so the picker says so.
    const std::string& mode = model_->appearance();
    const std::string shown = mode == "System" || mode == "Dark" ? mode : "Light";
    int chosen = -1;
    for (int i = 0; i < int(std::size(appearances)); ++i)
        if (shown == appearances[i]) chosen = i;
    appearance_->setChosen(chosen);
    const bool dark = prefersDark(mode);
    // A hidden window keeps its last chip views; showing it brings them up to date.
    const bool live = isVisible();
    for (auto* tile : tiles_->findChildren<TileButton*>())
        tile->present(dark, tile->objectName().toStdString() == model_->palette(), *model_, live);
    if (live) static_cast<ChipPreview*>(preview_)->present(theme_, *model_);
    previewTitle_->setVisible(preview_->isVisibleTo(preview_->parentWidget()));
    showChoice(cpuStyle_, model_->cpuMenuStyle());
    showChoice(trayIcons_, model_->trayIcons());
    showChoice(provider_, model_->provider());
    rebuildPins();
}

}  // namespace vantelo
