#include "dev_service.h"

#include "backup_routes.h"
#include "demo_content.h"
#include "demo_routes.h"
#include "login_routes.h"
#include "share_routes.h"
#include "share_store.h"

#include <memory>

void registerDevService(zorvu::test::FakeService& service, const QString& publicBase, const QString& storageFolder)
{
    registerDemoRoutes(service, publicBase);
    registerLoginRoutes(service);

    auto backups = std::make_shared<CloudBackups>(publicBase, storageFolder);
    auto shares = std::make_shared<ShareStore>(backups);
    // A share installs from the archives of the backup it was made from, after that
    // backup is gone too.
    backups->setKeysInUse([weak = std::weak_ptr<ShareStore>(shares)] {
        const auto store = weak.lock();
        return store ? store->keysInUse() : QSet<QString>();
    });
    // Share pictures are for anyone to see, signed in or not.
    backups->setPublicKeys([weak = std::weak_ptr<ShareStore>(shares)](const QString& awsKey) {
        const auto store = weak.lock();
        return store && store->showsPublicly(awsKey);
    });
    addDemoBackup(*backups);
    const QString avatar = demoAvatarAddress(service);
    addDemoShares(*shares, avatar);

    registerBackupRoutes(service, backups);
    registerShareRoutes(service, shares, avatar);
    registerShare2Routes(service, shares, avatar);
    registerMacroRoutes(service, shares, avatar);
    registerCommentRoutes(service, shares, avatar);
}
