#include "ui/inspector/ViewControl.h"

#include <QHBoxLayout>

#include "ui/inspector/PanelTexts.h"
#include "ui/theme/ActiveTheme.h"
#include "ui/theme/SegmentedControl.h"

namespace vantelo {
namespace {

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

}  // namespace

ViewControl::ViewControl(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("viewControl"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    std::vector<QString> labels;
    for (std::string_view name : inspectorViews) labels.push_back(qs(name));
    segments_ = new SegmentedControl(labels, this);
    // The label "Signal" is hidden on screen; a screen reader still names the group by it.
    segments_->setAccessibleName(QStringLiteral("Signal"));
    row->addWidget(segments_);
    connect(segments_, &SegmentedControl::chosenByUser, this,
            [this](int index) { emit viewChosen(std::string(inspectorViews[std::size_t(index)])); });
}

void ViewControl::setView(std::string_view view) {
    int index = -1;
    for (std::size_t i = 0; i < inspectorViews.size(); ++i)
        if (inspectorViews[i] == view) index = int(i);
    segments_->setChosen(index);
}

void ViewControl::applyTheme(const InstrumentTheme& theme) {
    const QColor tint = SegmentedControl::tintFor(theme);
    segments_->applyTheme(theme, tint, captionFont(theme));
    setProperty("tint", tint);
}

}  // namespace vantelo
