#pragma once

#include <QColor>
#include <QWidget>
#include <optional>
#include <string>

#include "ui/theme/InstrumentTheme.h"

namespace vantelo {

// One name with its download and upload rates in two fixed columns: "firefox  ↓ 1.2 MB/s  ↑ 41.0 KB/s".
class NetworkRateRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int rateWidth = 84;

    explicit NetworkRateRow(QWidget* parent = nullptr);

    void setRates(const std::string& name, std::optional<double> down, std::optional<double> up);
    void setLabelColor(const QColor& colour);
    void setTheme(const InstrumentTheme& theme);

    const QString& name() const { return name_; }
    // "↓ 1.2 MB/s", "↑ —".
    const QString& downText() const { return down_; }
    const QString& upText() const { return up_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_, down_, up_;
    QColor label_;
    InstrumentTheme theme_{"Phosphor", false};
};

}  // namespace vantelo
