#pragma once

#include "core/gamedata/addons.h"
#include "sharing/share_card_table.h"

class QPushButton;

namespace zorvu::share2 {

// What an add-on share's card tells of its row: "分类: " with the category names joined by
// "  |  "; "插件: " with each add-on's name (and " v" + version when it has one) joined by
// "  +  ", up to an element that cannot be read (logged); "重新安装" when a local add-on
// was installed from this share, else "安装下载".
QString categoryLineOf(const QJsonObject& row);
QString addonLineOf(const QJsonObject& row);
QString installLabelOf(const QJsonObject& row, const AddonsList& localAddons);

// The add-on shares of the current client release for a mine filter (1 own, 2 all), a
// category (0 all), an order (1 downloads, 3 update time) and a search text, as cards ten
// a page. The local add-ons are read before the first page and again after the detail
// dialog reports a change; each card's label says whether its share is installed. A card
// opens the detail; its install button fetches the detail and opens the install.
class ShareAddonsTablePage : public ShareFilteredTable {
    Q_OBJECT
public:
    ShareAddonsTablePage(int mine, qint64 categoryId, int order, const QString& search, QWidget* parent = nullptr);

    static constexpr int kInstallBoxWidth = 100;
    static constexpr int kInstallBoxHeight = 79;
    // Row keys of the texts the table adds to each row.
    static const QString kCategoryLineKey;
    static const QString kAddonLineKey;
    static const QString kInstallLabelKey;

    bool hasLocalAddons() const { return m_localRead; }

    // A card: the detail dialog of the share.
    void openShare(qint64 share2Id);
    // A card's install button: the share's detail, then the install over the table.
    void install(QWidget* card, qint64 share2Id);

protected:
    void requestPage(int pageNum, QObject* context, HttpCallback done) override;
    QWidget* buildCard(const QJsonObject& row) override;
    void prepareRow(QJsonObject& row) override;

private:
    void sendPage(int pageNum, QObject* context, HttpCallback done);
    void installed(QWidget* card);

    AddonsList m_localAddons;
    bool m_localRead = false;
};

} // namespace zorvu::share2
