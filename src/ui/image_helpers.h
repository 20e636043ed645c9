#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace zorvu {

// The cache-folder file name of a downloaded image address: "http:" and "://" removed,
// "/" and "." turned into "_", then ".jpg". A name too long for the file system becomes a
// digest of the address.
QString tmpImageFileName(const QString& address);

// Downloads an http or https address with a plain GET into the image cache folder (kept
// when a file of that name is already there) and gives its path. A picture larger than
// DownloadCap::WebPicture fails and writes nothing. Any other outcome raises
// "图片下载失败:" and the address (without its query) and gives the placeholder's path.
// done runs while context lives.
void saveTmpImageByUrl(const QString& address, QObject* context, std::function<void(const QString& path)> done);

// The placeholder picture ("tmp.jpg" in the image cache folder), written when missing.
// "" when it cannot be written.
QString saveTmpImage();

// The placeholder's JPEG bytes, those saveTmpImage() writes, and their Base64 text, which a
// rich-text document embeds in place of a picture still loading.
QByteArray placeholderImageBytes();
QString placeholderImageBase64();

// Decodes bytes (any known format), scales the picture down to `width` (0: 1920) and
// writes it as JPEG into the temporary image folder, at quality 100, then 80, then 60
// until the file is at most `limit` bytes; the last file stays even when still larger.
// nullopt for undecodable bytes or a failed write. `writes` gets the number of writes.
std::optional<QString> jpgImageCompress(const QByteArray& bytes, qint64 limit, double width = 0,
                                        int* writes = nullptr);

} // namespace zorvu
