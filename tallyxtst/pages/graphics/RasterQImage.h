#pragma once

#include "RasterRows.h"

#include <QImage>
#include <QString>

// The Qt side of the raster rows: pictures read from files and shown on the pages.
TRasterImage RasterFromQImage(const QImage& image);
QImage QImageFromRaster(const TRasterImage& image);
// Reads a picture file; raises std::runtime_error naming the file when it is no picture.
TRasterImage LoadRasterImage(const QString& fileName);
