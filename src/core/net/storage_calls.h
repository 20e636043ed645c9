#pragma once

#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace zorvu {

// A signed download address for one stored file. done gets the address, or nullopt when
// the service gave none (a transport failure and a code above 998 were already shown by
// the API client and the envelope reader). done runs while context lives.
void httpGetAwsDownloadUrlSingle(const QString& awsKey, QObject* context,
                                 std::function<void(std::optional<QString> downloadUrl)> done);

} // namespace zorvu
