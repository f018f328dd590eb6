#pragma once
// Whether a picture file decodes whole, checked before it is uploaded: a JPEG cut short is shown by
// most readers with its missing part grey, and a PNG or TIFF cut short may be too, so the whole
// picture is decoded here, row by row (JPEG, PNG and TIFF with their own libraries, in a few rows'
// memory whatever the picture's size; other formats through Qt's reader).

#include <QtCore/QByteArray>
#include <QtCore/QSize>
#include <QtCore/QString>

namespace oxa {

// The most pixels a picture may have to be taken: 300 million, twice what the largest camera
// backs give (150 megapixels) and more than any of the program's windows can show.
constexpr qint64 kMaksBildepunkter = 300'000'000;

// Why the picture of the file at path (of the given format, as QImageReader names it) does not
// decode whole, in Norwegian with the decoder's own words; empty when it does.
QString BildeDekodesIkkeHelt(const QString& path, const QByteArray& format);

// "Bildet er for stort ..." with the size, when a picture of that size is more than the program
// takes; empty otherwise.
QString BildeForStort(const QSize& size);

}  // namespace oxa
