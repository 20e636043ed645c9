#include "launch/start70_nav.h"

#include "core/settings/store.h"
#include "launch/pending_page.h"

#include <QVBoxLayout>

namespace zorvu {

Start70NavPage::Start70NavPage(int section, QWidget* parent) : QWidget(parent), m_section(section)
{
    setObjectName(QStringLiteral("start70NavPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PendingPage(Store::getClientVersionNameById(ClientType::V243)));
}

} // namespace zorvu
