/*
 * A placeholder page: the given title in a page header, a grey notice below it in line with the
 * header's sides, and empty space filling the rest.
 */
#include "launch/pending_page.h"

#include "launch/page_widgets.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zorvu {

PendingPage::PendingPage(const QString& title, QWidget* parent) : Page(parent), m_title(title)
{
    setObjectName(QStringLiteral("pendingPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new PageHeader(title, nullptr, this));
    QLabel* text = pagekit::label(notice(), true);
    text->setObjectName(QStringLiteral("pendingNotice"));
    text->setContentsMargins(PageHeader::kSideMargin, 0, PageHeader::kSideMargin, 0);
    layout->addWidget(text);
    layout->addStretch(1);
}

QString PendingPage::notice()
{
    return QStringLiteral("此页面尚未完成，将在后续版本中提供");
}

} // namespace zorvu
