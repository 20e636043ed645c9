#pragma once

#include <QDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace zorvu {

class Carousel;
class CachedImage;

// One banner slot of a client or tool page: the picture the service configuration assigns
// to bannerKey, opening its link on a click. Hidden (taking no room) without a slot or
// with the link "off"; follows each configuration load.
class SetBannerPage : public QWidget {
    Q_OBJECT
public:
    explicit SetBannerPage(const QString& bannerKey, QWidget* parent = nullptr);
    QString bannerKey() const { return m_key; }
    bool isBannerVisible() const { return m_visible; }
    CachedImage* picture() const { return m_picture; }
    static constexpr int kHeight = 100;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    QString m_key;
    QJsonObject m_banner;
    CachedImage* m_picture = nullptr;
    bool m_visible = false;
};

// The slides of category 178, from the run's slide cache; the first decoded reply of
// "api/slide/list" fills it. done runs while context lives; a failure gives an empty list.
void slideList(QObject* context, std::function<void(const QJsonArray& slides)> done);
// Tests start a fresh run.
void resetSlideCacheForTest();

// Closed for the rest of the run once the user closes the strip or there are no slides.
class SlideNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool closed() const { return m_closed; }
    void close();
    void resetForTest() { m_closed = false; }
signals:
    void closedChanged();
private:
    bool m_closed = false;
};
SlideNotifier& slideNotifier();

// The index of the slide a strip built last, where the next strip opens.
int slideIndex();

// The slide strip of the family shells.
class SlidePage : public QWidget {
    Q_OBJECT
public:
    explicit SlidePage(QWidget* parent = nullptr);
    bool isLoaded() const { return m_loaded; }
    Carousel* carousel() const { return m_carousel; }
    QToolButton* closeButton() const { return m_close; }
    static constexpr int kTurnMs = 5000;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build(const QJsonArray& slides);

    Carousel* m_carousel;
    QToolButton* m_close;
    QJsonArray m_slides;
    bool m_loaded = false;
};

// The box the shells give the strip: 108 high, 10 px above and below the pictures. It
// drops itself for the run once slideNotifier closes.
QWidget* slideBox();

// The full-window pager over storage images.
class SwiperDialog : public QDialog {
    Q_OBJECT
public:
    SwiperDialog(const QStringList& keys, int initialIndex, QWidget* parent = nullptr);
    Carousel* carousel() const { return m_carousel; }
    QString counterText() const;
    QToolButton* closeButton() const { return m_close; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void place();

    Carousel* m_carousel;
    QLabel* m_page;
    QLabel* m_total;
    QToolButton* m_close;
};

} // namespace zorvu
