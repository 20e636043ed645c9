/*
 * Checks a share title's length in user-perceived characters and gives the notice for one too
 * short or too long.
 */
#include "sharing/share_title.h"

#include "core/text/text_helpers.h"

namespace zorvu {

QString shareTitleProblem(const QString& title)
{
    const int length = graphemeCount(title);
    if (length < kShareTitleMin)
        return QStringLiteral("标题最少为5个字符");
    if (length > kShareTitleMax)
        return QStringLiteral("标题最大的长度是70");
    return {};
}

} // namespace zorvu
