/*
 * Builds a centred, fixed-height card holding a one-line notice and a start button. Clicking the
 * button hands this page to promptLogin, and nothing in this file changes the page afterwards.
 */
#include "ui/need_login_page.h"

#include "ui/app_theme.h"
#include "ui/card.h"
#include "ui/content_dialog.h"
#include "ui/login_prompt.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zorvu {

NeedLoginPage::NeedLoginPage(QWidget* parent) : QWidget(parent), m_start(new QPushButton(QStringLiteral("立即开始登陆")))
{
    auto* text = new QLabel(QStringLiteral("使用此功能需要登陆"));
    text->setTextFormat(Qt::PlainText);
    text->setFont(AppTheme::textFont(TextStyle::Subtitle));
    text->setAlignment(Qt::AlignCenter);

    m_start->setObjectName(QStringLiteral("needLoginStart"));
    styleDialogButton(m_start, true);
    m_start->setCursor(Qt::PointingHandCursor);
    // The page is the connection's context object, so Qt drops the connection when the page is
    // destroyed. The page is also what promptLogin receives.
    connect(m_start, &QPushButton::clicked, this, [this] { promptLogin(this); });

    auto* card = new Card;
    card->setFixedHeight(180);
    card->contentLayout()->addStretch(1);
    card->contentLayout()->addWidget(text);
    card->contentLayout()->addSpacing(8);
    card->contentLayout()->addWidget(m_start, 0, Qt::AlignCenter);
    card->contentLayout()->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(card);
    layout->addStretch(1);
}

} // namespace zorvu
