#pragma once

#include "ui/content_dialog.h"

#include <QJsonObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class QLabel;
class QPushButton;
class QToolButton;

namespace zorvu {

class AwsImage;
class DescriptionImages;
class Flyout;
class QuillView;
class ShareDetailFrame;
class SwiperDialog;

namespace share {

class ShowcaseArea;

// The detail of one shared configuration: title, author, the counts of its contents with
// their names, the showcase pictures and the description, the comments, and the bar with
// the like button, edit and delete for those who may, and the install. The callback hears
// true after a delete here or an edit saved through the edit dialog, nothing otherwise.
class InfoDialog : public ContentDialog {
    Q_OBJECT
public:
    using Callback = std::function<void(bool)>;

    InfoDialog(QWidget* owner, Callback callback, qint64 shareId);

    static constexpr int kWidth = 1000;
    static constexpr double kShowcaseRatio = 1.51;
    static constexpr int kDescriptionStartHeight = 600;

    ShareDetailFrame* frame() const { return m_frame; }
    bool isLoaded() const;
    // Showcase keys, then description keys, as the pager gets them.
    const QStringList& imageKeys() const { return m_imageKeys; }

    // The count cells: add-ons, WTF, textures, fonts. The info button is null for a 0.
    QLabel* countLabel(int cell) const { return m_counts.value(cell); }
    QToolButton* countButton(int cell) const { return m_countButtons.value(cell); }
    void openCountBubble(int cell);
    Flyout* bubble() const { return m_bubble; }

    ShowcaseArea* showcase() const { return m_showcase; }
    QuillView* descriptionView() const { return m_view; }
    QWidget* descriptionBox() const { return m_viewBox; }
    QPushButton* installButton() const { return m_install; }
    SwiperDialog* pager() const;

    // "安装分享": the install dialog over this one, with one item per content entry.
    void install();
    // The large picture: the pager over every image key at the selected showcase picture.
    void openPager(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool prepare(QJsonObject& record);
    QWidget* buildCounts(const QJsonObject& record);
    QWidget* buildDescription(const QJsonObject& record);

    ShareDetailFrame* m_frame;
    DescriptionImages* m_images;
    QStringList m_imageKeys;
    QStringList m_showcaseKeys;
    QList<QLabel*> m_counts;
    QList<QToolButton*> m_countButtons;
    QPointer<Flyout> m_bubble;
    ShowcaseArea* m_showcase = nullptr;
    QuillView* m_view = nullptr;
    QWidget* m_viewBox = nullptr;
    QPushButton* m_install = nullptr;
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
