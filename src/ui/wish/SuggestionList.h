#pragma once

#include <QString>
#include <QWidget>
#include <vector>

#include "ui/theme/InstrumentTheme.h"

namespace vantelo {

// The local suggestions under the wish field, one line each, the highlighted one marked. Drawn
// rather than built from buttons: the list is rebuilt on every keystroke and may hold a hundred
// process names.
class SuggestionList : public QWidget {
    Q_OBJECT
public:
    explicit SuggestionList(QWidget* parent = nullptr);

    void setItems(std::vector<QString> items, int highlighted);
    void setTheme(const InstrumentTheme& theme);

    const std::vector<QString>& items() const { return items_; }
    int highlighted() const { return highlighted_; }
    int rowHeight() const;
    QSize sizeHint() const override;

signals:
    void chosen(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::vector<QString> items_;
    int highlighted_ = -1;
    InstrumentTheme theme_{"Phosphor", false};
};

}  // namespace vantelo
