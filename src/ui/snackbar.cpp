/*
 * A Snackbar is a dark rounded frame around one content widget, and mouse events are not delivered
 * to it. showSnackbar() looks from the context widget up to the nearest Page, or to a widget
 * marked with the zorvuNoticeHost property, otherwise it uses the window, and adds the new bar to
 * that host's bottom NoticeStack for the given duration.
 */
#include "ui/snackbar.h"

#include "ui/app_theme.h"
#include "ui/notice_stack.h"
#include "ui/page.h"

#include <QPainter>
#include <QVBoxLayout>

namespace zorvu {

Snackbar::Snackbar(QWidget* content, QWidget* parent) : QFrame(parent), m_content(content)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(8);
    if (content)
        layout->addWidget(content);
    // Mouse events are not delivered to the bar.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Snackbar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(AppTheme::strokeColor(), 1));
    p.setBrush(QColor(0x2C, 0x2C, 0x2C));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

Snackbar* showSnackbar(QWidget* context, QWidget* content, std::chrono::milliseconds duration)
{
    if (!context) {
        // Without a context nothing would own the content, so it is deleted here.
        delete content;
        return nullptr;
    }
    // The page the context belongs to hosts the stack, so notices stay over that page.
    QWidget* host = context->window();
    // The search starts at the context itself, and the nearest matching ancestor wins.
    for (QWidget* w = context; w; w = w->parentWidget()) {
        if (qobject_cast<Page*>(w) || w->property("zorvuNoticeHost").toBool()) {
            host = w;
            break;
        }
    }
    auto* bar = new Snackbar(content);
    NoticeStack::forHost(host, NoticeStack::Edge::Bottom)->add(bar, duration);
    return bar;
}

} // namespace zorvu
