#include "app/feature_pages.h"

#include "backup/backup_nav_page.h"
#include "customize/change_model_page.h"
#include "customize/know_addons_data.h"
#include "customize/local_addons.h"
#include "customize/model_modifier.h"
#include "customize/yellow_page.h"
#include "launch/section_pages.h"
#include "launch/velmo_proxy.h"
#include "sharing/macro_share_list.h"
#include "sharing/share2_addons_list.h"
#include "sharing/share2_info_dialog.h"
#include "sharing/share2_install.h"
#include "sharing/share_list.h"

namespace zorvu::app {

void registerFeaturePages()
{
    // Each feature library adds its section here; sections left out show the pending page.
    registerSectionPage(2, [](int, QWidget* parent) { return new LocalAddonsPage(parent); });
    registerSectionPage(3, [](int type, QWidget* parent) { return createChangeModelPage(type, parent); });
    registerSectionPage(
        4, [](int type, QWidget* parent) { return createYellowPage(type, parent); },
        [](QWidget* page, int type) {
            if (auto* yellow = qobject_cast<YellowPage*>(page))
                yellow->setResourceCategory(yellowCategory(type));
        });
    registerSectionPage(6, [](int, QWidget* parent) { return new BackupNavPage(parent); });
    registerSectionPage(
        7, [](int, QWidget* parent) { return new share::ShareList(parent); },
        [](QWidget* page, int) {
            // Shown again: the grid starts over at page 0, for the release now current.
            if (auto* list = qobject_cast<share::ShareList*>(page))
                list->reload();
        });
    registerSectionPage(
        8, [](int, QWidget* parent) { return new share2::ShareAddonsList(parent); },
        [](QWidget* page, int) {
            // Shown again: categories that failed are asked again, the table starts over.
            if (auto* list = qobject_cast<share2::ShareAddonsList*>(page))
                list->refresh();
        });
    registerSectionPage(
        9, [](int, QWidget* parent) { return new macro::ShareMacroList(parent); },
        [](QWidget* page, int) {
            // Shown again: categories that failed are asked again, the table starts over.
            if (auto* list = qobject_cast<macro::ShareMacroList*>(page))
                list->refresh();
        });
    // A tap on a local add-on installed from a share shows that share; what the page hands
    // for the closing does nothing, so a delete or an edit there reloads nothing.
    setShareInfoHook([](QWidget* parent, qint64 share2Id, std::function<void(bool)> closed) {
        if (parent)   // the page is going away
            (new share2::InfoDialog(parent, std::move(closed), share2Id))->openOnce();
    });
    // The local add-ons page updates a share through the sharing feature's install.
    setAddonInstallHook([](QWidget* parent, const QList<CompressClass>& items, const QVariantMap& share,
                           bool skipConflictCheck, std::function<void(bool)> done) {
        share2::InstallDialog::openOver(parent, items, share, skipConflictCheck, std::move(done));
    });
    // The model modifier runs the login proxy's copy, which the launch feature keeps current.
    setProxyCopyHook([] { return Velmo::velmoProxyCopy(); });
}

} // namespace zorvu::app
