/*
 * Setters store a value and pass the changed part through the bar to its presenter. Most of them
 * skip that notice when the value is equal. The wide picture is kept as a drawing function and
 * drawn on the first image() call.
 */
#include "ui/tray/StatusItem.h"

#include <utility>

#include "ui/status/TrayIcon.h"
#include "ui/tray/StatusBar.h"

namespace vantelo {

void StatusItem::changed(Part part) { bar_.changed(*this, part); }

const std::optional<TemplateImage>& StatusItem::image() const {
    // std::exchange empties drawWide_ before the draw runs, so the function runs at most once.
    // Later calls return the cached image until a setter replaces it.
    if (drawWide_) image_ = std::exchange(drawWide_, nullptr)();
    return image_;
}

void StatusItem::setPicture(std::function<TemplateImage()> wide, TemplateImage square, std::string label) {
    image_.reset();
    drawWide_ = std::move(wide);
    icon_ = std::move(square);
    label_ = std::move(label);
    changed(Part::picture);
}

void StatusItem::setSymbol(const std::string& name, std::optional<TemplateImage> square) {
    symbol_ = name;
    drawWide_ = nullptr;
    image_ = TrayIcon::symbol(name, 16);
    icon_ = square ? std::move(*square) : TrayIcon::symbol(name);
    changed(Part::picture);
}

void StatusItem::setName(std::string name) {
    // The comparison is with name(), so setting an unset name to the key counts as no change and
    // leaves name_ empty.
    if (name == this->name()) return;
    name_ = std::move(name);
    changed(Part::name);
}

void StatusItem::setTitle(std::string title) {
    if (title == title_) return;
    label_ = title;
    title_ = std::move(title);
    changed(Part::title);
}

void StatusItem::setIcon(TemplateImage square) {
    icon_ = std::move(square);
    changed(Part::picture);
}

void StatusItem::setToolTip(std::string text) {
    if (text == toolTip_) return;
    toolTip_ = std::move(text);
    changed(Part::toolTip);
}

void StatusItem::setAccessibleText(std::string text) {
    if (text == accessibleText_) return;
    accessibleText_ = std::move(text);
    changed(Part::accessibleText);
}

void StatusItem::setHighlighted(bool on) {
    if (on == highlighted_) return;
    highlighted_ = on;
    changed(Part::highlight);
}

}  // namespace vantelo
