#include "ui/windows/colour_mime.h"

#include "colour/hex_code.h"
#include "html/colour_reading.h"

#include <QMimeData>
#include <QUrl>

#include <array>
#include <cstdint>
#include <cstring>

namespace tintwell {
namespace {

const QString xColor = QStringLiteral("application/x-color");

bool isPageFile(const QUrl& url)
{
    if (!url.isLocalFile())
        return false;
    const QString path = url.toLocalFile().toLower();
    for (const char* suffix : {".html", ".htm", ".css"})
        if (path.endsWith(QLatin1String(suffix)))
            return true;
    return false;
}

} // namespace

PageFile readMimeData(const QMimeData& mime)
{
    if (mime.hasUrls()) {
        for (const QUrl& url : mime.urls())
            if (isPageFile(url))
                return readPageFile(url.toLocalFile().toStdString());
    }
    if (mime.hasText()) {
        const QByteArray text = mime.text().toUtf8();
        if (static_cast<std::size_t>(text.size()) > mostFileBytes) {
            PageFile refused;
            refused.reading.kind = ReadKind::TooLarge;
            refused.problem = "it is more than 16 MiB of text";
            return refused;
        }
        PageFile read;
        read.reading = readColourText(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
        if (read.reading.kind != ReadKind::Nothing)
            return read;
    }
    PageFile read;
    if (mime.hasFormat(xColor)) {
        const QByteArray bytes = mime.data(xColor);
        read.reading = readXColor(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    }
    return read;
}

QMimeData* colourMimeData(Rgb colour, LetterCase digits)
{
    // Native byte order, as the receiver's toolkit reads it.
    const std::array<std::uint16_t, 4> values{static_cast<std::uint16_t>(colour.red * 257),
                                              static_cast<std::uint16_t>(colour.green * 257),
                                              static_cast<std::uint16_t>(colour.blue * 257), 0xFFFF};
    QByteArray bytes(sizeof values, '\0');
    std::memcpy(bytes.data(), values.data(), sizeof values);
    auto* mime = new QMimeData;
    mime->setData(xColor, bytes);
    const HexCode code = hexCode(colour, digits);
    mime->setText(QString::fromLatin1(code.text().data(), static_cast<qsizetype>(code.text().size())));
    return mime;
}

} // namespace tintwell
