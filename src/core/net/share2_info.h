#pragma once

// The detail of one add-on share, asked by the sharing dialogs and by the local add-ons
// page for an add-on installed from a share.

#include "core/net/http.h"

class QObject;

namespace zorvu::share2 {

// POST "api/share2/info" with the form field "share2_id". The reply reads with
// readMapReply(); its content is the share's detail. done runs while context lives.
void info(qint64 share2Id, QObject* context, HttpCallback done);

} // namespace zorvu::share2
