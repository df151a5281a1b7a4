#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

// A product picture of the catalogue, read from its file the first time it is wanted. The
// catalogue names a large picture for every product, yet nothing shows one until a device's page
// opens, and the device list shows only the small pictures of the devices attached: decoding them
// all when the catalogue loads cost start-up time and kept megabytes of pixels nobody looked at.
//
// Copies share one decoded image, so a picture is read at most once however often its record is
// copied. A missing or unreadable file gives a null image, as an eager load would have. The pixels
// are kept premultiplied (or opaque), the form Qt draws from: they draw exactly as the file's.
class ProductPicture
{
public:
    ProductPicture() = default;
    explicit ProductPicture(const QString &path);

    // The file the picture comes from; empty when the catalogue names none.
    QString path() const;
    // The picture, decoded on the first call.
    QImage image() const;
    operator QImage() const { return image(); }

    bool isNull() const { return image().isNull(); }
    QSize size() const { return image().size(); }
    int width() const { return image().width(); }
    int height() const { return image().height(); }

    // Whether the file has been read already (start-up checks that nothing decodes early).
    bool isDecoded() const;

    // Reads a catalogue picture. A file whose header gives more than MaxPixels is refused unread,
    // with a log line naming it: the device list decodes the small pictures before the window
    // first shows, and such a picture's pixels could take gigabytes and a minute. The card then
    // shows without it, as without its file. The shipped pictures have under a million pixels.
    static QImage read(const QString &path);
    static constexpr qint64 MaxPixels = qint64(4096) * 4096;

private:
    struct Shared;
    std::shared_ptr<Shared> d;
};
