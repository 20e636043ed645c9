#pragma once

#include <QString>

namespace zorvu {

// The title rule of every share publish and edit dialog: 5 to 70 user-perceived
// characters, counted as typed (spaces count; nothing is trimmed). Gives the notice for a
// title outside it, "" for a good one.
QString shareTitleProblem(const QString& title);

inline constexpr int kShareTitleMin = 5;
inline constexpr int kShareTitleMax = 70;

} // namespace zorvu
