#pragma once

// The two fake service hosts of the service-layer tests, and the replies the start-up
// sequence asks for.

#include "support/two_hosts.h"

#include <QJsonObject>

namespace zorvu::test {

using FakeHosts = TwoHosts;

inline FakeReply envelope(const QJsonObject& content)
{
    return FakeReply::json(QJsonObject{{"code", 200}, {"msg", ""}, {"content", content}});
}

inline FakeReply probeOk()
{
    return FakeReply::bytes("ok", "text/plain");
}

} // namespace zorvu::test
