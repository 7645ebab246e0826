#include "ui/windows/colour_mime.h"

#include "ui/widgets/qt_colour.h"

#include <QColor>
#include <QMimeData>
#include <QUrl>

#include <array>
#include <cstdint>
#include <cstring>

namespace tintwell {
namespace {

const QString xColor = QStringLiteral("application/x-color");

// Native byte order, as the receiver's toolkit reads it.
QByteArray xColorPayload(const std::array<std::uint16_t, 4>& values)
{
    QByteArray bytes(sizeof values, '\0');
    std::memcpy(bytes.data(), values.data(), sizeof values);
    return bytes;
}

// The eight bytes of application/x-color, as the sender wrote them. From
// another program, through the X clipboard or a drop, Qt reads a payload of
// eight bytes into a QColor, and data() then hands that colour's name, seven
// bytes of "#rrggbb": the bytes are rebuilt from the colour, which keeps all
// sixteen bits of each value. A payload of any other length Qt leaves as it
// came, so the reader still refuses it.
QByteArray xColorBytes(const QMimeData& mime)
{
    const QVariant colour = mime.colorData();
    if (colour.metaType() == QMetaType::fromType<QColor>() && colour.value<QColor>().isValid()) {
        const QRgba64 c = colour.value<QColor>().rgba64();
        return xColorPayload({c.red(), c.green(), c.blue(), c.alpha()});
    }
    return mime.data(xColor);
}

} // namespace

Offer offerFromMime(const QMimeData& mime, Offer::Kind kind)
{
    Offer offer;
    offer.kind = kind;
    if (mime.hasUrls()) {
        for (const QUrl& url : mime.urls())
            if (url.isLocalFile())
                offer.files.emplace_back(url.toLocalFile().toStdString());
    }
    if (mime.hasText())
        offer.text = mime.text().toStdString();
    if (mime.hasFormat(xColor)) {
        const QByteArray bytes = xColorBytes(mime);
        offer.xColor.emplace(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    return offer;
}

QMimeData* colourMimeData(Rgb colour, LetterCase digits)
{
    auto* mime = new QMimeData;
    mime->setData(xColor, xColorPayload({static_cast<std::uint16_t>(colour.red * 257),
                                         static_cast<std::uint16_t>(colour.green * 257),
                                         static_cast<std::uint16_t>(colour.blue * 257), 0xFFFF}));
    mime->setText(hexText(colour, digits));
    return mime;
}

} // namespace tintwell
