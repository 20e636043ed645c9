/*
 * Promotional widgets fed by the service: a banner slot per key read from server177Slide(), a
 * strip of slides in a carousel, and a full-window pager of images. Slides come from a single
 * process-wide cache. slideList answers at once after a successful decode; otherwise it queues the
 * caller, and one request goes out after the first paint. Its reply answers every queued caller
 * whose context still lives, passing only category-178 slides. Closing the strip goes through one
 * SlideNotifier, which empties each slideBox and gives later boxes zero height. The carousel's
 * last shown page is kept in the cache so a new strip resumes there.
 */
#include "ui/promo_views.h"

#include "core/log/log.h"
#include "core/log/notices.h"
#include "core/net/api_client.h"
#include "core/net/endpoints.h"
#include "core/net/envelopes.h"
#include "core/net/service_config.h"
#include "ui/aws_image.h"
#include "ui/cached_image.h"
#include "ui/carousel.h"
#include "ui/first_paint.h"
#include "ui/icons.h"
#include "ui/web_link.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zorvu {

namespace {

// White marks sit over the pictures: a dark halo keeps them readable on light ones.
void addHalo(QWidget* widget)
{
    // A zero offset spreads the blur evenly around the mark; the alpha is 230 of 255.
    auto* halo = new QGraphicsDropShadowEffect(widget);
    halo->setBlurRadius(16);
    halo->setOffset(0, 0);
    halo->setColor(QColor(0, 0, 0, 230));
    widget->setGraphicsEffect(halo);
}

QToolButton* closeIcon(QWidget* parent, int size)
{
    // A borderless, transparent square button of the given size showing a white cancel icon with a
    // halo.
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("closeIcon"));
    button->setIcon(icons::icon(QStringLiteral("cancel"), Qt::white));
    button->setIconSize(QSize(size, size));
    button->setFixedSize(size, size);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoRaise(true);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 0; }"));
    addHalo(button);
    return button;
}

// --- slide cache -----------------------------------------------------------------------

struct SlideCache {
    // All decoded slides, of every category. slidesNotFetched stays true until a reply decodes.
    // asking is true while a request is in flight, so further callers queue instead of resending.
    // index is the carousel page last shown.
    QJsonArray slides;
    bool slidesNotFetched = true;
    bool asking = false;
    QList<QPair<QPointer<QObject>, std::function<void(const QJsonArray&)>>> waiting;
    int index = 0;
};

SlideCache& slideCache()
{
    // Created on first use and shared by every caller in the process.
    static SlideCache cache;
    return cache;
}

QJsonArray category178()
{
    QJsonArray result;
    for (const QJsonValue& slide : slideCache().slides) {
        // A slide without c0_id reads as -1 and is left out.
        if (slide.toObject().value(QLatin1String("c0_id")).toInteger(-1) == 178)
            result.append(slide);
    }
    return result;
}

void answerWaiting()
{
    // The queue is emptied before any callback runs, so a callback that calls slideList again
    // lands in a fresh queue.
    const auto waiting = std::exchange(slideCache().waiting, {});
    const QJsonArray slides = category178();
    for (const auto& [context, done] : waiting) {
        // Callers whose context has been destroyed are skipped.
        if (context)
            done(slides);
    }
}

void askSlideList()
{
    getApiDio().post(QStringLiteral("api/slide/list"), RequestBody(), QCoreApplication::instance(),
                     [](const HttpResult& result) {
                         SlideCache& cache = slideCache();
                         // Cleared first, so that after a failed request the next slideList call
                         // sends a new one.
                         cache.asking = false;
                         if (result.ok()) {
                             dd(QStringLiteral("slide list: ") + result.text());
                             QString why;
                             const auto json = parseJsonObject(result.body, &why);
                             const auto reply = json ? HttpListModel::fromJson(*json, &why) : std::nullopt;
                             // A decode failure raises an error alert and leaves the cache
                             // unfetched; a failed request records nothing.
                             if (reply) {
                                 cache.slides = reply->content;
                                 cache.slidesNotFetched = false;
                             } else {
                                 errAlert().add(why);
                             }
                         }
                         // Queued callers are answered on failure too, with an empty array when
                         // nothing has been decoded.
                         answerWaiting();
                     });
}

} // namespace

// --- banner ----------------------------------------------------------------------------

SetBannerPage::SetBannerPage(const QString& bannerKey, QWidget* parent) : QWidget(parent), m_key(bannerKey)
{
    setObjectName(QStringLiteral("bannerSlot_") + bannerKey);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 10, 0, 0);
    layout->setSpacing(0);
    connect(&serverLoadConfigNotifier(), &ServerLoadConfigNotifier::notified, this, [this] {
        // Skipped only when the last banner was shown and the widget is not visible; showEvent
        // refreshes it later.
        if (isVisibleTo(nullptr) || !m_visible)
            refresh();
    });
    refresh();
}

void SetBannerPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refresh();
}

void SetBannerPage::refresh()
{
    const QJsonValue slot = server177Slide().value(m_key);
    const QJsonObject banner = slot.toObject();
    // Only an object slot whose url is not "off" is shown.
    const bool visible = slot.isObject() && banner.value(QLatin1String("url")).toString() != QLatin1String("off");
    const QString image = banner.value(QLatin1String("image")).toString();
    // The picture is rebuilt only when none exists yet or the banner object changed, and the old
    // one is deleted first.
    if (visible && (!m_picture || banner != m_banner)) {
        delete m_picture;
        m_picture = cacheImage(staticAddress(image));
        m_picture->setFixedHeight(kHeight);
        m_picture->setRounding(4, Qt::black);
        m_picture->setCursor(Qt::PointingHandCursor);
        // The filter catches left-button releases on the picture to open the banner's address.
        m_picture->installEventFilter(this);
        layout()->addWidget(m_picture);
    }
    m_banner = banner;
    m_visible = visible;
    // Hidden rather than empty, so the slot takes no room in the page.
    setFixedHeight(visible ? kHeight + 10 : 0);
    if (m_picture)
        m_picture->setVisible(visible);
}

bool SetBannerPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_picture && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        openWebAddress(m_banner.value(QLatin1String("url")).toString());
    return QWidget::eventFilter(watched, event);
}

// --- slides ----------------------------------------------------------------------------

void slideList(QObject* context, std::function<void(const QJsonArray&)> done)
{
    SlideCache& cache = slideCache();
    // Once decoded, the answer comes synchronously, even when it is empty.
    if (!cache.slidesNotFetched) {
        done(category178());
        return;
    }
    cache.waiting.append({QPointer<QObject>(context), std::move(done)});
    // A request is already in flight, so this caller just waits for its reply.
    if (cache.asking)
        return;
    cache.asking = true;
    // The strip starts empty: its request need not hold up the window's first picture.
    afterFirstPaint(QCoreApplication::instance(), askSlideList);
}

void resetSlideCacheForTest()
{
    // Replaces all of the state, including the queue, the flags and the saved index.
    slideCache() = SlideCache();
}

void SlideNotifier::close()
{
    // Closing is one-way, and closedChanged is emitted only once.
    if (m_closed)
        return;
    m_closed = true;
    emit closedChanged();
}

SlideNotifier& slideNotifier()
{
    // Created once, parented to the application.
    static auto* notifier = new SlideNotifier(QCoreApplication::instance());
    return *notifier;
}

int slideIndex()
{
    return slideCache().index;
}

SlidePage::SlidePage(QWidget* parent)
    : QWidget(parent), m_carousel(new Carousel(this)), m_close(closeIcon(this, 20))
{
    setObjectName(QStringLiteral("slidePage"));
    m_carousel->hide();
    m_close->hide();
    connect(m_close, &QToolButton::clicked, this, [] { slideNotifier().close(); });
    // The shown page is saved so that the next strip starts on it.
    connect(m_carousel, &Carousel::pageShown, this, [](int index) { slideCache().index = index; });
    connect(m_carousel, &Carousel::pageClicked, this, [this](int index) {
        openWebAddress(m_slides.at(index).toObject().value(QLatin1String("url")).toString());
    });
    // Calls build synchronously when the slides are already cached.
    slideList(this, [this](const QJsonArray& slides) { build(slides); });
}

void SlidePage::build(const QJsonArray& slides)
{
    // Nothing decoded yet leaves the strip as it is. Decoded slides with none in category 178
    // close every strip.
    if (slides.isEmpty()) {
        if (slideCache().slidesNotFetched)
            return;   // nothing decoded yet: the next strip asks again
        slideNotifier().close();
        return;
    }
    m_slides = slides;
    QList<QWidget*> pages;
    for (const QJsonValue& slide : slides) {
        CachedImage* picture = cacheImage(staticAddress(slide.toObject().value(QLatin1String("image")).toString()));
        picture->setCursor(Qt::PointingHandCursor);
        pages << picture;
    }
    // The carousel resumes at the saved index.
    m_carousel->setPages(pages, slideCache().index);
    m_carousel->setAutoPlayInterval(std::chrono::milliseconds(kTurnMs));
    m_carousel->setCursor(Qt::PointingHandCursor);
    m_carousel->show();
    m_close->show();
    m_close->raise();
    m_loaded = true;
    // A null event lays out the carousel and the close button right away, without waiting for a
    // real resize.
    resizeEvent(nullptr);
}

void SlidePage::resizeEvent(QResizeEvent* event)
{
    // Only a real event is passed to the base class.
    if (event)
        QWidget::resizeEvent(event);
    m_carousel->setGeometry(rect());
    m_close->move(width() - m_close->width() - 2, 2);
}

void SlidePage::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    // Arrows appear on hover only once slides are loaded.
    m_carousel->setArrowsVisible(m_loaded);
}

void SlidePage::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_carousel->setArrowsVisible(false);
}

QWidget* slideBox()
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("slideBox"));
    // Once the strip is closed, new boxes are empty and take no height.
    if (slideNotifier().closed()) {
        box->setFixedHeight(0);
        return box;
    }
    // 108 px in all, including the 10 px margins above and below.
    box->setFixedHeight(108);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 10, 0, 10);
    layout->addWidget(new SlidePage);
    // The connection is tied to the box's lifetime.
    QObject::connect(&slideNotifier(), &SlideNotifier::closedChanged, box, [box] {
        // The strip goes; its room goes to the content below.
        delete box->layout();
        // The layout goes first, then every direct child widget, including the SlidePage.
        qDeleteAll(box->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
        box->setFixedHeight(0);
    });
    return box;
}

// --- pager -----------------------------------------------------------------------------

SwiperDialog::SwiperDialog(const QStringList& keys, int initialIndex, QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog),
      m_carousel(new Carousel(this)),
      m_page(new QLabel(this)),
      m_total(new QLabel(this)),
      m_close(closeIcon(this, 50))
{
    setObjectName(QStringLiteral("swiperDialog"));
    setAutoFillBackground(true);
    QPalette ground = palette();
    ground.setColor(QPalette::Window, QColor(0, 0, 0, 230));
    setPalette(ground);
    QList<QWidget*> images;
    // One picture per key, fitted inside the page.
    for (const QString& key : keys)
        images << new AwsImage(key, AwsImage::Fit::Contain);
    m_carousel->setArrowSize(50);
    m_carousel->setArrowsVisible(true);
    QFont font = m_page->font();
    font.setPixelSize(60);
    m_page->setFont(font);
    m_total->setFont(font);
    m_page->setStyleSheet(QStringLiteral("color: white;"));
    m_total->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 128);"));
    m_page->setTextFormat(Qt::PlainText);
    m_total->setTextFormat(Qt::PlainText);
    addHalo(m_page);
    addHalo(m_total);
    // The total is fixed here, and pageShown sets the page number, so the counter reads e.g. "3 /
    // 7" on the third of seven.
    m_total->setText(QStringLiteral(" / %1").arg(keys.size()));
    connect(m_carousel, &Carousel::pageShown, this, [this](int index) {
        m_page->setText(QString::number(index + 1));
        place();
    });
    connect(m_close, &QToolButton::clicked, this, &QDialog::reject);
    // Set after the pageShown connection is made, so any page shown by setPages updates the
    // counter.
    m_carousel->setPages(images, initialIndex);
}

QString SwiperDialog::counterText() const
{
    return m_page->text() + m_total->text();
}

void SwiperDialog::showEvent(QShowEvent* event)
{
    // The whole window, or the screen without one.
    if (QWidget* window = parentWidget() ? parentWidget()->window() : nullptr)
        setGeometry(QRect(window->mapToGlobal(QPoint(0, 0)), window->size()));
    QDialog::showEvent(event);
}

void SwiperDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    place();
}

void SwiperDialog::place()
{
    m_carousel->setGeometry(rect());
    m_page->adjustSize();
    m_total->adjustSize();
    // The two labels are centred as a pair: with width 800 and a text width of 100, x is 350, and
    // the total follows right after the page number.
    const int textWidth = m_page->width() + m_total->width();
    const int x = (width() - textWidth) / 2;
    m_page->move(x, 20);
    m_total->move(x + m_page->width(), 20);
    // Raised because the carousel fills the whole dialog beneath them.
    m_page->raise();
    m_total->raise();
    m_close->move(width() - m_close->width() - 4, 4);
    m_close->raise();
}

} // namespace zorvu
