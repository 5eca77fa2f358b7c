/*
 * Copies pictures pixel by pixel between QImage and the raster type, with the alpha byte dropped
 * one way and restored the other.
 */
#include "RasterQImage.h"

#include "LangTranslate.h"

#include <stdexcept>

TRasterImage RasterFromQImage(const QImage& image)
{
    // RGB32 gives one 32-bit QRgb per pixel whatever the source format, which the cast of the scan
    // line relies on.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    TRasterImage raster(rgb.width(), rgb.height());
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            raster.setPixel(x, y, line[x] & 0xFFFFFFu);
    }
    return raster;
}

QImage QImageFromRaster(const TRasterImage& image)
{
    QImage out(image.width, image.height, QImage::Format_RGB32);
    for (int y = 0; y < image.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        // The top byte is set back to opaque: 0x112233 becomes 0xFF112233.
        for (int x = 0; x < image.width; ++x)
            line[x] = 0xFF000000u | image.pixel(x, y);
    }
    return out;
}

TRasterImage LoadRasterImage(const QString& fileName)
{
    QImage image;
    if (!image.load(fileName))
        throw std::runtime_error(GetResText("Не удалось открыть изображение \"%1\"").arg(fileName).toStdString());
    return RasterFromQImage(image);
}
