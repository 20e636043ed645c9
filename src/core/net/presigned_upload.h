#pragma once

#include <QString>

#include <functional>

class QObject;

namespace zorvu {

// Sends one file to object storage with a PUT to a signed address, exactly as signed, with
// "Content-Type: application/x-bzip2" and "x-amz-acl: private" and the file's length.
// md5Root 0 (the signing reply says the archive is stored already): done(true) at once,
// nothing read or sent. Otherwise up to 4 attempts, each followed, when it fails, by a
// 500 ms pause; only status 200 counts as stored. done(false) after the 4th failure.
// The file is read anew at each attempt. done runs once, while context lives.
void uploadFileToPreSignedUrl(const QString& path, const QString& url, QObject* context,
                              std::function<void(bool stored)> done, int md5Root = 1);

namespace upload {
constexpr int kAttempts = 4;
constexpr int kPauseMs = 500;
} // namespace upload

} // namespace zorvu
