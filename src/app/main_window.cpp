#include "app/main_window.h"

#include <QTimer>

#include <memory>
#include <utility>

#include "app/app_state.h"
#include "app/zv_keyboard.h"
#include "core/settings/store.h"
#include "ui/window_chrome.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace zorvu::app {

QSize floorWithin(const QSize& minimum, const QRect& area)
{
    if (area.isEmpty())
        return minimum;
    return minimum.boundedTo(area.size());
}

QRect fitWindow(const QSize& wanted, const QSize& minimum, const QRect& area)
{
    const QSize floor = floorWithin(minimum, area);
    if (area.isEmpty())
        return QRect(QPoint(0, 0), floor);
    const QSize size(std::clamp(wanted.width(), floor.width(), area.width()),
                     std::clamp(wanted.height(), floor.height(), area.height()));
    return QRect(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2,
                 size.width(), size.height());
}

QRect availableAreaOf(const QWidget* window)
{
    const QScreen* on = window->screen();
    if (!on)
        on = QGuiApplication::primaryScreen();
    return on ? on->availableGeometry() : QRect();
}

QSize storableSize(const QWidget* window)
{
    const QRect area = availableAreaOf(window);
    const QSize floor = floorWithin(QSize(MainWindow::kMinWidth, MainWindow::kMinHeight), area);
    return fitWindow(window->size(), floor, area).size();
}

MainWindow::MainWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("mainWindow"));
    // The program draws its own title bar and window buttons.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinMaxButtonsHint);
    // Without the system frame the edges no longer resize the window: ours do.
    new WindowResizer(this);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("titleText"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setContentsMargins(16, 10, 16, 10);
    m_layout->addWidget(m_title);
    m_content = new QWidget(this);
    m_layout->addWidget(m_content, 1);
}

void MainWindow::setUp()
{
    Store store = Store::getInstance();
    setWindowTitle(state().shortTitle);
    // A stored size from a larger screen (or a damaged one) would put the title bar out of
    // reach, and a huge one cannot even be painted.
    const QRect area = availableAreaOf(this);
    const QSize floor = floorWithin(QSize(kMinWidth, kMinHeight), area);
    const QSize stored(store.getAppWidth(), store.getAppHeight());
    const QRect placed = fitWindow(stored, floor, area);
    setMinimumSize(floor);
    setGeometry(placed);
    // Only sizes that fit are kept: the size it opens at replaces one the screen cannot hold.
    if (!area.isEmpty() && (stored.width() > area.width() || stored.height() > area.height())) {
        store.setAppWidth(placed.width());
        store.setAppHeight(placed.height());
    }
}



void MainWindow::bringToFront()
{
    // The boss key hides the native window behind Qt's back: Qt still takes it for shown,
    // so show() alone would not bring it back.
    if (isVisible()) {
        const quintptr handle = winId();
        const QList<Win>& hidden = keyboardConsole().list();
        if (std::any_of(hidden.cbegin(), hidden.cend(), [handle](const Win& win) { return win.hwnd == handle; }))
            showWinByHWnd(handle);
    }
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void MainWindow::setContent(QWidget* content)
{
    if (m_content) {
        m_layout->removeWidget(m_content);
        m_content->deleteLater();
    }
    m_content = content;
    m_layout->addWidget(m_content, 1);
    // The frame draws its own title bar.
    m_title->hide();
}

void MainWindow::setTitleText(const QString& text)
{
    m_title->setText(text);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
    hide();
    emit closeRequested();
}

void MainWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    emit shown();
}

bool MainWindow::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::Paint && !m_painted) {
        m_painted = true;
        // The paint only fills the backing store; the next turn of the loop follows the flush.
        QTimer::singleShot(0, this, [this] {
            m_firstPaintDone = true;
            emit firstPainted();
        });
    }
    return handled;
}

void MainWindow::afterFirstPaint(QObject* context, std::function<void()> work)
{
    if (m_firstPaintDone) {
        QTimer::singleShot(0, context, std::move(work));
        return;
    }
    auto once = std::make_shared<std::function<void()>>(std::move(work));
    const auto run = [once] {
        if (*once)
            std::exchange(*once, nullptr)();
    };
    connect(this, &MainWindow::firstPainted, context, run, Qt::SingleShotConnection);
    QTimer::singleShot(kFirstPaintWait, context, run);
}

} // namespace zorvu::app
