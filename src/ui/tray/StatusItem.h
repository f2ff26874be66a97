#pragma once

#include <QPoint>
#include <functional>
#include <optional>
#include <string>

#include "ui/status/TemplateImage.h"

namespace vantelo {

class StatusBar;

// One tray item: what it shows and says, whichever tray shows it. Every setter tells the bar's
// presenter which part changed, and only when it did, so a tray never repaints for nothing.
class StatusItem {
public:
    enum class Part { picture, title, toolTip, accessibleText, highlight, name };

    StatusItem(std::string key, StatusBar& bar) : key_(std::move(key)), bar_(bar) {}
    StatusItem(const StatusItem&) = delete;
    StatusItem& operator=(const StatusItem&) = delete;

    // The item's identifier: a built-in key or a saved gauge's id.
    const std::string& key() const { return key_; }
    // What people call it: the key of a built-in item, a gauge's title; the key until set.
    const std::string& name() const { return name_.empty() ? key_ : name_; }
    void setName(std::string name);

    // The full-width picture (CPU and network) or the symbol; absent until first set. Drawn on
    // first use: only a window shows it, and its text would load the fonts into a tray program
    // that otherwise draws none.
    const std::optional<TemplateImage>& image() const;
    const std::optional<std::string>& symbol() const { return symbol_; }
    bool hasImage() const { return image_.has_value() || drawWide_ != nullptr; }
    // The square picture for trays that show one icon per item.
    const std::optional<TemplateImage>& icon() const { return icon_; }
    // The text a tray may show beside the icon.
    const std::string& label() const { return label_; }
    // The item's own text, for items that show one (empty for CPU and network).
    const std::string& title() const { return title_; }
    const std::string& toolTip() const { return toolTip_; }
    const std::string& accessibleText() const { return accessibleText_; }
    bool highlighted() const { return highlighted_; }

    // A drawn item (CPU, network): both pictures and the tray label at once; `wide` draws the
    // full-width picture when someone asks for it.
    void setPicture(std::function<TemplateImage()> wide, TemplateImage square, std::string label);
    // A symbol item: the symbol, drawn full width, and square unless `square` gives the icon.
    void setSymbol(const std::string& name, std::optional<TemplateImage> square = std::nullopt);
    // The text of a symbol or gauge item; the tray label follows it.
    void setTitle(std::string title);
    // The square picture of an item that has no symbol (a gauge's recent values).
    void setIcon(TemplateImage square);
    void setToolTip(std::string text);
    void setAccessibleText(std::string text);
    void setHighlighted(bool on);

    // Where the tray last said it was clicked, in screen coordinates.
    const std::optional<QPoint>& lastClick() const { return lastClick_; }
    void setLastClick(std::optional<QPoint> at) { lastClick_ = at; }

private:
    void changed(Part part);

    std::string key_;
    std::string name_;
    StatusBar& bar_;
    mutable std::optional<TemplateImage> image_;
    mutable std::function<TemplateImage()> drawWide_;
    std::optional<std::string> symbol_;
    std::optional<TemplateImage> icon_;
    std::string label_;
    std::string title_;
    std::string toolTip_;
    std::string accessibleText_;
    bool highlighted_ = false;
    std::optional<QPoint> lastClick_;
};

}  // namespace vantelo
