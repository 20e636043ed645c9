#pragma once

// What the restore and install dialogs show of an engine run: the main label and the
// status of each of their four group rows (add-ons, account settings, textures, fonts).
// Both dialogs read a run the same way, so the mapping lives beside the engine.

#include "core/restore/restore_engine.h"

#include <QString>

#include <array>

namespace zorvu {

class RunStatus {
public:
    static constexpr int kGroups = 4;
    using Ticks = std::array<bool, kGroups>;

    // `idle`: the main label before a run ("开始恢复", "开始安装"); `install`: the run installs
    // a share and says so.
    explicit RunStatus(const QString& idle, bool install = false);

    const QString& main() const { return m_main; }
    const QString& group(int row) const { return m_groups.at(row); }
    const std::array<QString, kGroups>& groups() const { return m_groups; }

    void setMain(const QString& text) { m_main = text; }

    // Each returns true when the main label changed. `ticked`: the rows' ticks, which
    // decide where "下载中" shows.
    bool phase(RestorePhase phase, const Ticks& ticked);
    bool progress(RestorePhase phase, int done, int total);
    bool succeeded();

private:
    bool setMainText(const QString& text);
    QString m_main;
    std::array<QString, kGroups> m_groups;
    bool m_install = false;
};

} // namespace zorvu
