#pragma once

// The sharing calls of the development service, one family to a source file, all answered
// from one ShareStore: configuration shares ("api/share/", share_routes.cpp), add-on shares
// and their categories ("api/share2/", "api/share_category/list", share2_routes.cpp), macros
// and their categories ("api/macro/", macro_routes.cpp) and the comments on all three
// ("api/comment/", comment_routes.cpp). `avatarAddress` is the demo user's picture, shown
// with what the demo user publishes and writes.

#include <QJsonArray>
#include <QString>

#include <memory>

class ShareStore;

namespace zorvu::test {
class FakeService;
}

void registerShareRoutes(zorvu::test::FakeService& service, const std::shared_ptr<ShareStore>& store, const QString& avatarAddress);
void registerShare2Routes(zorvu::test::FakeService& service, const std::shared_ptr<ShareStore>& store, const QString& avatarAddress);
void registerMacroRoutes(zorvu::test::FakeService& service, const std::shared_ptr<ShareStore>& store, const QString& avatarAddress);
void registerCommentRoutes(zorvu::test::FakeService& service, const std::shared_ptr<ShareStore>& store, const QString& avatarAddress);

// The categories of add-on shares and of macros ({"id", "name", "icon"}), in the service's order.
QJsonArray addonCategories();
QJsonArray macroCategories();
