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
    const Store store = Store::getInstance();
    resize(store.getAppWidth(), store.getAppHeight());
    setWindowTitle(state().shortTitle);
    setMinimumSize(kMinWidth, kMinHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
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
