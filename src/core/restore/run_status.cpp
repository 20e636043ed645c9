/*
 * RunStatus turns the engine's phase and progress events into the texts the dialogs show: one main
 * label and four group-row texts. phase() sets a fixed label for each phase and resets the rows.
 * progress() shows a label with a count. Both report a change only through setMainText, which
 * compares the new text with the old first. While staging, phase() fills every row with "即将结束",
 * and the first progress() call with done > 0 clears them.
 */
#include "core/restore/run_status.h"

namespace zorvu {

namespace {

QString counted(const QString& text, int done, int total)
{
    // For example, "备份进度", 3 and 10 give "备份进度 (3/10)".
    return QStringLiteral("%1 (%2/%3)").arg(text).arg(done).arg(total);
}

} // namespace

RunStatus::RunStatus(const QString& idle, bool install) : m_main(idle), m_install(install)
{
    m_groups.fill(QStringLiteral("等待下载"));
}

bool RunStatus::setMainText(const QString& text)
{
    if (text == m_main)
        return false;
    m_main = text;
    return true;
}

bool RunStatus::phase(RestorePhase phase, const Ticks& ticked)
{
    switch (phase) {
    case RestorePhase::Waiting:
        // Another run of the same game folder is under way.
        return setMainText(m_install ? QStringLiteral("等待其他安装结束") : QStringLiteral("等待其他恢复结束"));
    case RestorePhase::BackingUp:
        return setMainText(QStringLiteral("备份原有数据中"));
    case RestorePhase::Preparing:
        // Only ticked rows show "下载中"; the rows without a tick get empty text.
        for (int i = 0; i < kGroups; ++i)
            m_groups[i] = ticked[i] ? QStringLiteral("下载中") : QString();
        return setMainText(QStringLiteral("下载准备中"));
    case RestorePhase::Staging:
        m_groups.fill(QStringLiteral("即将结束"));
        return setMainText(QStringLiteral("解压数据中"));
    case RestorePhase::Checking:
    case RestorePhase::Downloading:
    case RestorePhase::Swapping:
    case RestorePhase::Done:
        break;
    }
    // Phases that have no label of their own leave the main text as it is and report no change.
    return false;
}

bool RunStatus::progress(RestorePhase phase, int done, int total)
{
    switch (phase) {
    case RestorePhase::BackingUp:
        return setMainText(counted(QStringLiteral("备份进度"), done, total));
    case RestorePhase::Downloading:
        // The count moves with each finished download; nothing is shown before the first.
        return done > 0 && setMainText(counted(QStringLiteral("下载进度"), done, total));
    case RestorePhase::Staging:
        // A count of zero keeps the rows' "即将结束"; only the first finished archive clears them.
        if (done == 0)
            return false;
        m_groups.fill(QString());
        return setMainText(counted(QStringLiteral("解压进度"), done, total));
    default:
        return false;
    }
}

bool RunStatus::succeeded()
{
    return setMainText(QStringLiteral("解压完毕"));
}

} // namespace zorvu
