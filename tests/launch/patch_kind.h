#pragma once
// The patchers' result kind as a table column, declared once for both patcher tests.

#include "launch/client_112_plus.h"

#include <QMetaType>

Q_DECLARE_METATYPE(zorvu::PatchResult::Kind)
