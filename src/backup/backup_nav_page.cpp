/*
 * Shows the backup page while a token user exists and the sign-in placeholder otherwise. The child
 * is replaced only when the signed-in state flips.
 */
#include "backup/backup_nav_page.h"

#include "backup/backup_page.h"
#include "core/account/login_state.h"
#include "ui/need_login_page.h"

#include <QVBoxLayout>

namespace zorvu {

BackupNavPage::BackupNavPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("backupNavPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&tokenUserNotifier(), &TokenUserNotifier::changed, this, &BackupNavPage::follow);
    follow();
}

BackupPage* BackupNavPage::backupPage() const
{
    return qobject_cast<BackupPage*>(m_current.data());
}

void BackupNavPage::follow()
{
    const bool signedIn = tokenUserNotifier().user().has_value();
    // If the state is unchanged and a child exists, the child is kept: the backup page only
    // rebuilds its list, and the placeholder is left alone.
    if (m_current && signedIn == m_signedIn) {
        if (BackupPage* page = backupPage())
            page->rebuildList();
        return;
    }
    m_signedIn = signedIn;
    delete m_current;
    m_current = signedIn ? static_cast<QWidget*>(new BackupPage) : new NeedLoginPage;
    layout()->addWidget(m_current);
}

} // namespace zorvu
