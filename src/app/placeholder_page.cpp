/*
 * Builds a page that stands in for an unfinished feature: a header with the page's name above one
 * wrapped plain-text notice, and a stretch that keeps both at the top. The page's object name is
 * set to that name.
 */
#include "app/placeholder_page.h"

#include "ui/page.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zorvu::app {

namespace {

QString notBuiltYetText()
{
    return QStringLiteral("此页面尚未完成，将在后续版本中提供。");
}

void fill(QWidget* page, const QString& pageName)
{
    page->setObjectName(pageName);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new PageHeader(pageName, nullptr, page));
    auto* text = new QLabel(notBuiltYetText(), page);
    text->setObjectName(QStringLiteral("placeholderText"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    // The notice uses the header's side margin so its text lines up with the title, and sits 18
    // pixels below it.
    text->setContentsMargins(PageHeader::kSideMargin, 18, PageHeader::kSideMargin, 0);
    layout->addWidget(text);
    layout->addStretch(1);
}

} // namespace

PlaceholderPage::PlaceholderPage(const QString& pageName, QWidget* parent) : QWidget(parent)
{
    fill(this, pageName);
}

} // namespace zorvu::app
