/*
 * Keeps a process-wide table from section number to a page factory and an optional refresh
 * function. createSectionPage builds the registered page or, failing that, a PendingPage titled
 * for the section. refreshSectionPage passes a release only to pages that are not PendingPage.
 */
#include "launch/section_pages.h"

#include "core/l10n/l10n.h"
#include "launch/pending_page.h"

#include <QHash>

namespace zorvu {

namespace {

struct Registration {
    SectionPageFactory factory;
    SectionPageRefresh refresh;
};

QHash<int, Registration>& registry()
{
    // A function-local static, so the table exists on first use by any caller.
    static QHash<int, Registration> registrations;
    return registrations;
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
    // Sections without a case here, such as 5, give the pending page an empty title.
    default: return QString();
    }
}

} // namespace

void registerSectionPage(int section, SectionPageFactory factory, SectionPageRefresh refresh)
{
    // insert replaces any earlier registration of the same section, refresh included.
    registry().insert(section, {std::move(factory), std::move(refresh)});
}

QWidget* createSectionPage(int section, int clientVersionType, QWidget* parent)
{
    const auto it = registry().constFind(section);
    if (it != registry().constEnd() && it->factory) {
        // A factory that returns null also falls back to the pending page.
        if (QWidget* page = it->factory(clientVersionType, parent))
            return page;
    }
    return new PendingPage(sectionTitle(section), parent);
}

void refreshSectionPage(int section, QWidget* page, int clientVersionType)
{
    const auto it = registry().constFind(section);
    // The pending page stands for no page yet: nothing to hand over.
    if (page && it != registry().constEnd() && it->refresh && !qobject_cast<PendingPage*>(page))
        it->refresh(page, clientVersionType);
}

void clearSectionPages()
{
    registry().clear();
}

} // namespace zorvu
