#include "launch/section_pages.h"

#include "core/l10n/l10n.h"
#include "launch/pending_page.h"

#include <QHash>

namespace zorvu {

namespace {

QHash<int, SectionPageFactory>& registry()
{
    static QHash<int, SectionPageFactory> factories;
    return factories;
}

QString sectionTitle(int section)
{
    const S& s = S::current();
    switch (section) {
    case 2: return s.localAddons();
    case 3: return s.ModifyModel();
    case 4: return s.resourceDownload();
    case 6: return s.cloudBackup();
    case 7: return s.profileSharing();
    case 8: return s.AddonsSharing();
    case 9: return s.macroSharing();
    default: return QString();
    }
}

} // namespace

void registerSectionPage(int section, SectionPageFactory factory)
{
    registry().insert(section, std::move(factory));
}

QWidget* createSectionPage(int section, int clientVersionType, QWidget* parent)
{
    const auto it = registry().constFind(section);
    if (it != registry().constEnd() && *it) {
        if (QWidget* page = (*it)(clientVersionType, parent))
            return page;
    }
    return new PendingPage(sectionTitle(section), parent);
}

void clearSectionPages()
{
    registry().clear();
}

} // namespace zorvu
