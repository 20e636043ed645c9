/*
 * Draws the single-colour SVG glyphs kept under ":/icons/" in a colour chosen at draw time.
 * renderer() parses each named file once into a process-wide cache. paintGlyph() renders a glyph
 * into an offscreen square, recolours it and draws it centred in the target. GlyphEngine lets a
 * QIcon call paintGlyph at whatever size and device pixel ratio it is asked for, so nothing is
 * prerendered. icon() and pixmap() check names against the resource tree first and log unknown
 * ones, and glyphFor() maps code points to glyph names through a fixed table.
 */
#include "ui/icons.h"

#include "core/log/log.h"
#include "ui/app_theme.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>

namespace zorvu::icons {

namespace {

const QString kRoot = QStringLiteral(":/icons/");

// Gives the cached renderer for a name, parsing ":/icons/<name>.svg" on first use. A name that
// fails to parse is logged once and cached as nullptr, so later calls return null at once without
// parsing or logging again.
QSvgRenderer* renderer(const QString& name)
{
    // Renderers are parsed once and kept for the process: icons are drawn on every repaint,
    // also while the process exits. Never destroyed, so they stay reachable to the end.
    static auto* const cache = new QHash<QString, QSvgRenderer*>;
    if (auto it = cache->constFind(name); it != cache->constEnd())
        return *it;
    auto* r = new QSvgRenderer(kRoot + name + QStringLiteral(".svg"));
    if (!r->isValid()) {
        ddErr(QStringLiteral("图标不存在"), name);
        delete r;
        r = nullptr;
    }
    cache->insert(name, r);
    return r;
}

// Callers pass the target's device pixel ratio so the offscreen image has one backing pixel per
// device pixel: a 24 x 24 rect at dpr 2 renders into a 48 x 48 image that still measures 24
// logical pixels.
void paintGlyph(QPainter& painter, const QRect& rect, const QString& name, const QColor& color, qreal dpr)
{
    QSvgRenderer* r = renderer(name);
    // An unknown glyph or an empty rect draws nothing.
    if (!r || rect.isEmpty())
        return;
    // Glyphs are square, so the shorter side is used: a 40 x 24 rect gets a 24 x 24 glyph.
    const int side = qMin(rect.width(), rect.height());
    // The glyph is drawn black, then its coverage is filled with the colour.
    QImage image(QSize(side, side) * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        r->render(&p, QRectF(0, 0, side, side));
        // SourceIn keeps the colour only where the SVG left coverage, so antialiased edges keep
        // their alpha and empty areas stay transparent.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(QRectF(0, 0, side, side), color);
    }
    // Centres the square in the rect: for a 40 x 24 rect at (0,0) the glyph lands at (8,0).
    const QPoint topLeft(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2);
    painter.drawImage(topLeft, image);
}

// Keeps only a name and a colour and redraws the glyph on every request; copies made by clone()
// share the static renderer cache.
class GlyphEngine final : public QIconEngine {
public:
    GlyphEngine(QString name, QColor color) : m_name(std::move(name)), m_color(std::move(color)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        // A painter with no device is treated as ratio 1.
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        paintGlyph(*painter, rect, m_name, colorFor(mode), dpr);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    // Builds a transparent pixmap of size times scale, tagged with that ratio: at scale 1.5 a 20 x
    // 20 request gives 30 x 30 pixels reported as 20 x 20.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        QPixmap pm(size * scale);
        pm.setDevicePixelRatio(scale);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paintGlyph(p, QRect(QPoint(0, 0), size), m_name, colorFor(mode), scale);
        return pm;
    }

    QIconEngine* clone() const override { return new GlyphEngine(m_name, m_color); }
    QString key() const override { return QStringLiteral("zorvu-glyph"); }
    QString iconName() override { return m_name; }
    // Null when the SVG cannot be parsed; the check also fills the renderer cache for the name.
    bool isNull() override { return renderer(m_name) == nullptr; }

private:
    // Only Disabled follows the theme; Normal, Active and Selected all use the icon's own colour.
    QColor colorFor(QIcon::Mode mode) const
    {
        return mode == QIcon::Disabled ? AppTheme::disabledTextColor() : m_color;
    }

    QString m_name;
    QColor m_color;
};

} // namespace

// Lists the resource folder once and caches the result; QDir::Name sorts it and chopped(4) drops
// ".svg", so "add.svg" becomes "add".
QStringList names()
{
    static const QStringList all = [] {
        QStringList list;
        const auto entries = QDir(kRoot).entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
        for (const QString& file : entries)
            list << file.chopped(4);
        return list;
    }();
    return all;
}

bool exists(const QString& name)
{
    // Asked for every icon a page builds: one look-up in the resource tree, not a listing of
    // the whole set. A name is one plain segment, as names() gives them.
    return !name.contains(QLatin1Char('/')) && QFileInfo(kRoot + name + QStringLiteral(".svg")).isFile();
}

// A name that exists but fails to parse still gets an icon, which draws nothing and whose engine
// reports null.
QIcon icon(const QString& name, const QColor& color)
{
    if (!exists(name)) {
        ddErr(QStringLiteral("图标不存在"), name);
        return {};
    }
    return QIcon(new GlyphEngine(name, color));
}

// The result is size x size logical pixels and transparent in every case, so an unknown name still
// gives a blank of the right size rather than a null pixmap.
QPixmap pixmap(const QString& name, int size, const QColor& color, qreal devicePixelRatio)
{
    QPixmap pm(QSize(size, size) * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    if (!exists(name)) {
        ddErr(QStringLiteral("图标不存在"), name);
        return pm;
    }
    QPainter p(&pm);
    paintGlyph(p, QRect(0, 0, size, size), name, color, devicePixelRatio);
    return pm;
}

// Code points missing from the table give an empty QString through QHash::value's default.
QString glyphFor(char32_t codePoint)
{
    // One table for every code point a page names, so each maps to the same glyph everywhere.
    static const QHash<char32_t, QString> table{
        {0xE35D, QStringLiteral("graph")},        {0xE710, QStringLiteral("add")},
        {0xE711, QStringLiteral("cancel")},       {0xE718, QStringLiteral("pin")},
        {0xE721, QStringLiteral("search")},       {0xE72A, QStringLiteral("forward")},
        {0xE72B, QStringLiteral("back")},         {0xE72C, QStringLiteral("refresh")},
        {0xE72D, QStringLiteral("share")},        {0xE74D, QStringLiteral("delete")},
        {0xE74E, QStringLiteral("save")},         {0xE77A, QStringLiteral("unpin")},
        {0xE7C2, QStringLiteral("move")},         {0xE894, QStringLiteral("clear")},
        {0xE8C8, QStringLiteral("copy")},         {0xE8FB, QStringLiteral("accept")},
        {0xE947, QStringLiteral("reject")},       {0xE97A, QStringLiteral("reply")},
        {0xEE0A, QStringLiteral("reply_all")},    {0xF03F, QStringLiteral("archive")},
        {0xF0C8, QStringLiteral("favorite_star")}, {0xF142, QStringLiteral("info")},
        {0xE713, QStringLiteral("settings")},     {0xE715, QStringLiteral("mail")},
        {0xE724, QStringLiteral("send")},         {0xE787, QStringLiteral("calendar")},
        {0xE80F, QStringLiteral("home")},         {0xE8D8, QStringLiteral("lock")},
        {0xEEC0, QStringLiteral("tag")},          {0xF55C, QStringLiteral("contact")},
    };
    return table.value(codePoint);
}

} // namespace zorvu::icons
