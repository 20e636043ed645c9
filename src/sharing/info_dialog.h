#pragma once

#include "sharing/share_detail_parts.h"

#include <QJsonObject>
#include <QPointer>
#include <QStringList>

#include <functional>

namespace zorvu {

class AwsImage;
class SwiperDialog;

namespace share {

class ShowcaseArea;

// The detail of one shared configuration: title, author, the counts of its contents with
// their names, the showcase pictures and the description, the comments, and the bar with
// the like button, edit and delete for those who may, and the install. The callback hears
// true after a delete here or an edit saved through the edit dialog, nothing otherwise.
// Count cells: add-ons, WTF, textures, fonts.
class InfoDialog : public ShareDetailDialog {
    Q_OBJECT
public:
    using Callback = std::function<void(bool)>;

    InfoDialog(QWidget* owner, Callback callback, qint64 shareId);

    static constexpr double kShowcaseRatio = 1.51;

    // Showcase keys, then description keys, as the pager gets them.
    const QStringList& imageKeys() const { return m_imageKeys; }
    ShowcaseArea* showcase() const { return m_showcase; }
    SwiperDialog* pager() const;

    // "安装分享": the install dialog over this one, with one item per content entry.
    void install() override;
    // The large picture: the pager over every image key at the selected showcase picture.
    void openPager(int index);

private:
    bool prepare(QJsonObject& record);
    QWidget* buildCounts(const QJsonObject& record);

    QStringList m_imageKeys;
    QStringList m_showcaseKeys;
    ShowcaseArea* m_showcase = nullptr;
    QPointer<SwiperDialog> m_pager;
};

// The showcase: the selected picture large beside a column of all of them, the selected
// one framed in blue.
class ShowcaseArea : public QWidget {
    Q_OBJECT
public:
    explicit ShowcaseArea(const QStringList& keys, QWidget* parent = nullptr);

    int selectedIndex() const { return m_selected; }
    void select(int index);
    AwsImage* largeImage() const { return m_large; }
    QList<QWidget*> thumbnails() const { return m_thumbs; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void largeClicked(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int thumbWidth(int width) const;

    QStringList m_keys;
    int m_selected = 0;
    AwsImage* m_large;
    QWidget* m_column;
    QWidget* m_columnBox;
    QList<QWidget*> m_thumbs;
};

} // namespace share
} // namespace zorvu
