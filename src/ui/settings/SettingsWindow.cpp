#include "ui/settings/SettingsWindow.h"

#include <QApplication>
#include <QButtonGroup>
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

#include "base/Failure.h"
#include "probes/ChipHardware.h"
#include "ui/chip/ChipView.h"
#include "ui/settings/Autostart.h"
#include "ui/settings/ThemeTile.h"
#include "ui/theme/ActiveTheme.h"

namespace vantelo {
namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

const char* const builtInPins[] = {"CPU", "Network", "Memory", "Disk Space"};
const char* const appearances[] = {"System", "Light", "Dark"};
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
        look().draw(painter, size(), chip_ ? &*chip_ : nullptr);
    }

private:
    std::string palette_;
    bool dark_ = false;
    std::optional<ChipPlan> chip_;
};

// The chip meter preview: the full chip view on a rounded ground, while a Reading exists.
class ChipPreview : public QWidget {
public:
    static constexpr int inset = 8;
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
    tabs_->addTab(appearancePane(), QIcon::fromTheme(QStringLiteral("preferences-desktop-theme")),
                  QStringLiteral("Appearance"));
    tabs_->addTab(menuBarPane(), QIcon::fromTheme(QStringLiteral("preferences-system")), QStringLiteral("Menu Bar"));
    tabs_->addTab(wishesPane(), QIcon::fromTheme(QStringLiteral("tools-wizard")), QStringLiteral("Wishes"));
    layout->addWidget(tabs_);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    connect(&model, &Model::changed, this, &SettingsWindow::refresh);
    refresh();
}

QVBoxLayout* SettingsWindow::paneLayout(QWidget* pane, const char* name) {
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(10);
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
    auto* pane = new QWidget;
    pane->setObjectName(QStringLiteral("appearance"));
    QVBoxLayout* layout = paneLayout(pane, "Appearance");
    auto* form = new QFormLayout;
    auto* picker = new QWidget(pane);
    picker->setObjectName(QStringLiteral("appearancePicker"));
    auto* segments = new QHBoxLayout(picker);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    appearance_ = new QButtonGroup(this);
    for (const char* name : appearances) {
        auto* segment = new QToolButton(picker);
        segment->setText(QString::fromUtf8(name));
        segment->setObjectName(QString::fromUtf8(name));
        segment->setCheckable(true);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        appearance_->addButton(segment);
        segments->addWidget(segment);
        connect(segment, &QToolButton::clicked, this, [this, name] {
            if (model_) model_->setAppearance(name);
        });
    }
    form->addRow(QStringLiteral("Appearance"), picker);
    layout->addLayout(form);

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
    connect(openFiles, &QPushButton::clicked, this, [this] {
        if (model_) QDesktopServices::openUrl(QUrl::fromLocalFile(qs(model_->recipesDirectory().string())));
    });
    connect(reload, &QPushButton::clicked, this, [this] {
        if (!model_) return;
        try {
            model_->reloadRecipes();
        } catch (const Failure& failure) {
            model_->setIssue(failure.errorDescription);
        }
    });
    buttons->addWidget(openFiles);
    buttons->addWidget(reload);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addStretch(1);
    return pane;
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

void SettingsWindow::refresh() {
    if (!model_) return;
    theme_ = activeTheme(model_->palette(), model_->appearance());
    setPalette(widgetPalette(theme_, QApplication::palette()));
    setFont(bodyFont(theme_));
    for (QLabel* heading : headings_) heading->setFont(theme_.heading());

    // An appearance outside the list draws light, so the picker says so.
    const std::string& mode = model_->appearance();
    const std::string shown = mode == "System" || mode == "Dark" ? mode : "Light";
    for (QAbstractButton* segment : appearance_->buttons()) {
        const QSignalBlocker block(segment);
        segment->setChecked(segment->text().toStdString() == shown);
    }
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
