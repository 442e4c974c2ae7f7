#pragma once

#include <string>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

namespace norvessa {

// The formats that make a text or a picture, in the names an X11 owner or a
// Wayland source offers them (MIME types, and the X11 targets that are none),
// and how a picture's bytes become the BMP file a picture clip stores. Shared
// by every clipboard backend's read (readOffer).

// The targets that make plain text, in the order they are asked for: the
// UTF-8 ones first, then the Latin-1 ones, then the bare MIME name.
const std::vector<std::string>& textTargets();
// Whether the answer to a text target of this type is Latin-1 (STRING, and the
// COMPOUND_TEXT an owner may answer TEXT with, whose initial state is Latin-1);
// any other type is taken as UTF-8.
bool isLatin1Type(const std::string& type);
// A Latin-1 text as UTF-8.
std::string latin1ToUtf8(const std::string& latin1);

// The offered picture formats the program can read, in the order to try them:
// PNG, BMP, JPEG, GIF, TIFF first, then any other image type in `readable` (the
// types Qt decodes). A picture the first does not give may come in the next.
QStringList imageFormats(const QStringList& offered, const QList<QByteArray>& readable);
// The first of them; empty when there is none.
QString chooseImageFormat(const QStringList& offered, const QList<QByteArray>& readable);
// Raises AppError (pictureTooLargeMessage) when the header of the picture in
// `data` declares more than kMaxPicturePixels, read before any pixel is
// decoded: a few kilobytes can declare a picture of gigabytes.
void refuseOversizedPicture(const QByteArray& data);
// Raises the toolkit's limit on a decoded picture's memory to what a clip may
// hold. Screenshots of large screens (8K: 7680 x 4320 x 4 bytes is 127 MB) are
// far above Qt's default 256 MB once a decoder's working copies are counted.
// The limit is the process's: a backend sets it on the user-interface thread
// before any of its reads start.
void allowLargePictures();
// A picture's bytes as the image; null when they cannot be decoded. A BMP from
// another program is read by its own rules (pixels that run-length data skips
// are transparent black, a file cut off in its rows is refused). A picture
// above the pixel limit raises AppError, as refuseOversizedPicture does.
QImage decodeImage(const QByteArray& data, const QString& format);
// A picture's bytes as the BMP file of a picture clip; empty when they cannot be
// decoded. PNG rows go straight into the file. A picture above the pixel limit
// raises AppError, as refuseOversizedPicture does.
QByteArray imageToBmpFile(const QByteArray& data, const QString& format);

}  // namespace norvessa
