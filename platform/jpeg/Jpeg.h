#pragma once

#include <QImage>

class QByteArray;

// Decodes a JPEG with libjpeg into a Format_RGB32 image. Broken, truncated or oversized data gives a
// null image; libjpeg's warnings about corrupt data count as failures, so a half-decoded picture is
// never shown.
QImage DecodeJpeg(const QByteArray& data);
