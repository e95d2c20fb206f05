#include "design/IconStore.h"

#include <QFile>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QSvgRenderer>

QByteArray thinStrokes(QByteArray svg) {
    return svg.replace(QByteArrayLiteral("stroke-width=\"2\""), QByteArrayLiteral("stroke-width=\"1.75\""));
}

IconCache::IconCache(Reader read) : read_(std::move(read)) {}

QByteArray IconCache::svg(const QString& name) {
    std::lock_guard guard(lock_);
    // The lock also covers the read, so two threads asking for the same new name read it only
    // once.
    if (auto found = svgs_.find(name); found != svgs_.end()) return found->second;
    QByteArray drawing;
    if (auto text = read_(name)) {
        drawing = thinStrokes(*text);
        if (!QSvgRenderer(drawing).isValid()) drawing.clear();
    }
    svgs_.emplace(name, drawing);
    return drawing;
}

QImage IconCache::image(const QString& name, QSize size, const QColor& color) {
    // An invalid requested size falls back to 24 by 24 pixels.
    QImage image(size.isValid() ? size : QSize(24, 24), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QByteArray drawing = svg(name);
    if (drawing.isEmpty()) return image;
    // The colour goes into a local copy, so the cached drawing keeps currentColor for the next
    // colour.
    drawing.replace(QByteArrayLiteral("currentColor"), color.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(drawing);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

IconCache& IconCache::shared() {
    static IconCache cache([](const QString& name) -> std::optional<QByteArray> {
        QFile file(QStringLiteral(":/kv/icons/") + name + QStringLiteral(".svg"));
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        return file.readAll();
    });
    return cache;
}

namespace {

class IconProvider : public QQuickImageProvider {
public:
    IconProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

    // The id is "NAME/RRGGBB".
    QImage requestImage(const QString& id, QSize* size, const QSize& requested) override {
        // The last slash separates the colour, so a name may contain slashes: "folder/open/FF0000"
        // gives name "folder/open" and colour #FF0000.
        const auto slash = id.lastIndexOf(QLatin1Char('/'));
        const QString name = id.left(slash);
        const QColor color(QLatin1Char('#') + id.mid(slash + 1));
        QImage image = IconCache::shared().image(name, requested, color);
        if (size) *size = image.size();
        return image;
    }
};

}  // namespace

IconStore* IconStore::create(QQmlEngine* engine, QJSEngine*) {
    // Checking first keeps a second create() on the same engine from adding the provider again.
    if (!engine->imageProvider(QStringLiteral("kvicon"))) engine->addImageProvider(QStringLiteral("kvicon"), new IconProvider);
    return new IconStore;
}

QString IconStore::source(const QString& name, const QColor& color) const {
    return QStringLiteral("image://kvicon/") + name + QLatin1Char('/') + color.name(QColor::HexRgb).mid(1);
}
