/*
 * Hosts the family shell that matches the stored client version type and swaps it whenever that
 * type changes. The constructor connects the store's version-type counter to rebuild() and builds
 * the first shell. rebuild() drops the old shell and creates a Start60NavPage, Start70NavPage or
 * Start80NavPage with the page's fixed section, or a centred prompt when the type belongs to no
 * family.
 */
#include "launch/start_page.h"

#include "core/notifier.h"
#include "core/settings/store.h"
#include "launch/page_widgets.h"
#include "launch/start60_nav.h"
#include "launch/start70_nav.h"
#include "launch/start80_nav.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zorvu {

StartPage::StartPage(int section, QWidget* parent) : QWidget(parent), m_section(section)
{
    setObjectName(QStringLiteral("startPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Queued: the counter is notified while the store is still switching the type, and the
    // new shell must read the type it switches to.
    connect(&Store::clientVersionTypeCounter(), &Counter::notified, this, &StartPage::rebuild, Qt::QueuedConnection);
    rebuild();
}

void StartPage::rebuild()
{
    // The old shell is hidden at once so two shells never show side by side, and deleted only when
    // control returns to the event loop; m_shell is reassigned below.
    if (m_shell) {
        m_shell->hide();
        m_shell->deleteLater();
    }
    // V114b shares the level-60 shell with 1.12.1, 1.14.2 and the community realm; any type not
    // listed falls to the text prompt.
    switch (currentClientVersionType()) {
    case ClientType::V112:
    case ClientType::V114:
    case ClientType::Turtle:
    case ClientType::V114b:
        m_shell = new Start60NavPage(m_section);
        break;
    case ClientType::V243:
    case ClientType::V253:
        m_shell = new Start70NavPage(m_section);
        break;
    case ClientType::V335:
    case ClientType::V343:
        m_shell = new Start80NavPage(m_section);
        break;
    default: {
        QLabel* choose = pagekit::label(QStringLiteral("请选择客户端版本"));
        choose->setObjectName(QStringLiteral("chooseVersionText"));
        choose->setAlignment(Qt::AlignCenter);
        m_shell = choose;
        break;
    }
    }
    // The new shell is appended to the zero-margin column; the old one is already hidden, so only
    // the new one shows.
    layout()->addWidget(m_shell);
}

} // namespace zorvu
