#include "ui/status/StatusReadout.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QString>
#include <array>
#include <charconv>
#include <cmath>

#include "probes/Bytes.h"
#include "ui/status/CpuGraph.h"
#include "ui/status/SystemSymbol.h"

namespace vantelo::StatusReadout {
namespace {

// The tray images are laid out upwards from their bottom edge; Qt draws downwards from the top.
constexpr double flip(double yUp, double extent = 0) { return height - yUp - extent; }

QString qs(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

bool digitsShareOneWidth(const QFont& font) {
    const QFontMetricsF m(font);
    const double zero = m.horizontalAdvance(QLatin1Char('0'));
    for (char d = '1'; d <= '9'; ++d)
        if (std::abs(m.horizontalAdvance(QLatin1Char(d)) - zero) > 0.01) return false;
    return true;
}

// Qt 6.4 cannot switch on tabular figures, so take the system font when its digits already share
// one width (most sans faces) and the fixed-pitch system font otherwise.
QFont monospacedDigits(int points) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(points);
    font.setWeight(QFont::DemiBold);
    if (digitsShareOneWidth(font)) return font;
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPixelSize(points);
    fixed.setWeight(QFont::DemiBold);
    return fixed;
}

// Typographic width of one line of text.
double lineWidth(const QString& text, const QFont& font) { return QFontMetricsF(font).horizontalAdvance(text); }

struct Columns {
    double cpuText;  // T
    double arrow;    // A
    double number;   // D
    double unit;     // U
};

const Columns& columns() {
    static const Columns c{
        std::trunc(lineWidth(QStringLiteral("· 100%"), cpuFont())),
        std::trunc(lineWidth(QStringLiteral("↓"), rateFont())),
        std::trunc(lineWidth(QStringLiteral("0.00"), rateFont())),
        std::trunc(lineWidth(QStringLiteral("MB/s"), rateFont())),
    };
    return c;
}

void drawText(QPainter& painter, const QString& text, const QFont& font, double x, double baselineUp) {
    painter.setFont(font);
    painter.setPen(painter.brush().color());
    painter.drawText(QPointF(x, flip(baselineUp)), text);
    painter.setPen(Qt::NoPen);
}

// "12.3 MB/s" → number "12.3", unit "MB/s"; "—" → number "—", no unit. Empty pieces are dropped
// and only the first space splits.
std::pair<QString, QString> numberAndUnit(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ') ++i;
    const qsizetype end = text.indexOf(u' ', i);
    if (i == text.size()) return {QStringLiteral("—"), QString()};
    if (end < 0) return {text.mid(i), QString()};
    const QString rest = text.mid(end + 1);
    return {text.mid(i, end - i), rest.isEmpty() ? QString() : rest};
}

}  // namespace

// Deliberately never destroyed: fonts must not outlive the GUI application at exit.
const QFont& cpuFont() {
    static const QFont* font = new QFont(monospacedDigits(12));
    return *font;
}

const QFont& rateFont() {
    static const QFont* font = new QFont(monospacedDigits(9));
    return *font;
}

TemplateImage cpu(const std::string& text, const std::vector<double>& points, const std::string& style, int coreCount) {
    const double t = columns().cpuText;
    const CpuGraph graph = CpuGraph::forStyle(style, points.size(), coreCount);
    const double g = graph.width;
    const double width = t + g + 3;
    return TemplateImage(QSizeF(width, height), [=, label = qs(text)](QPainter& painter) {
        painter.fillRect(QRectF(0, flip(4, 12), g, 12), QColor(0, 0, 0, qRound(0.22 * 255)));
        for (const QRectF& bar : graph.bars(points, 0, flip(4), 12)) painter.fillRect(bar, Qt::black);
        const QFont& font = cpuFont();
        const double x = g + 3 + t - std::ceil(lineWidth(label, font));
        const double y = std::floor(10 - QFontMetricsF(font).capHeight() / 2);
        drawText(painter, label, font, x, y);
    });
}

TemplateImage network(const std::string& down, const std::string& up, const std::optional<std::string>& symbol,
                      bool stale) {
    const Columns& c = columns();
    const double x = c.arrow + 21 + c.number;
    const double width = x + c.unit + 3;
    std::optional<SystemSymbol> picture;
    if (symbol) picture = SystemSymbol::named(*symbol);
    return TemplateImage(QSizeF(width, height), [=, rows = std::array{qs(down), qs(up)}](QPainter& painter) {
        if (stale) painter.drawEllipse(QRectF(0, flip(9, 2), 2, 2));
        if (picture) {
            const QSizeF natural = picture->naturalSize();
            const double k = std::min(12 / natural.height(), 12 / natural.width());
            const double h = natural.height() * k;
            picture->draw(painter, QRectF(3, flip(10 - h / 2, h), natural.width() * k, h));
        }
        const QFont& font = rateFont();
        const double cap = QFontMetricsF(font).capHeight();
        for (int row = 0; row < 2; ++row) {
            const auto [number, unit] = numberAndUnit(rows[row]);
            const double baseline = std::floor(15 - 10 * row - cap / 2);
            drawText(painter, row == 0 ? QStringLiteral("↓") : QStringLiteral("↑"), font, 17, baseline);
            drawText(painter, number, font, x - 2 - std::ceil(lineWidth(number, font)), baseline);
            if (!unit.isEmpty()) drawText(painter, unit, font, x, baseline);
        }
    });
}

std::string rate(std::optional<double> bytesPerSecond) { return vantelo::rate(bytesPerSecond); }

}  // namespace vantelo::StatusReadout
