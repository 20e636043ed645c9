#include "ui/toast_host.h"

#include "core/log/notices.h"
#include "ui/info_bar.h"
#include "ui/notice_stack.h"

namespace zorvu {

ToastHost::ToastHost(QWidget* window) : QObject(window), m_window(window) {}

QWidget* ToastHost::stackHost() const
{
    // The one column at the top of the top-level window, which the pop-up info bars placed
    // at the window's top use as well: two columns there would overlap.
    return m_window->window();
}

InfoBar* ToastHost::showToast(ToastKind kind, const QString& message)
{
    if (!m_window)
        return nullptr;
    NoticeStack* stack = NoticeStack::forHost(stackHost(), NoticeStack::Edge::Top);
    const InfoBarSeverity severity = kind == ToastKind::Error ? InfoBarSeverity::Error : InfoBarSeverity::Success;
    QList<InfoBar*> shown = toasts();
    for (InfoBar* existing : std::as_const(shown)) {
        if (existing->severity() == severity && existing->title() == message) {
            stack->restartLifetime(existing, m_duration);
            return existing;
        }
    }
    while (shown.size() >= kMaxToasts)
        stack->remove(shown.takeFirst());
    auto* toast = new InfoBar(message, {}, severity);
    toast->setObjectName(QStringLiteral("toast"));
    toast->setStyle(InfoBar::Style::Filled);
    toast->setClosable(false);
    // A toast is all title: a long notice must show whole, never cut at the bar's edge.
    toast->setTitleWraps(true);
    stack->add(toast, m_duration);
    return toast;
}

void ToastHost::followNotices()
{
    connect(&errAlert(), &Notice::notified, this, [this](const QString& text) { showToast(ToastKind::Error, text); });
    connect(&successAlert(), &Notice::notified, this, [this](const QString& text) { showToast(ToastKind::Success, text); });
}

QList<InfoBar*> ToastHost::toasts() const
{
    QList<InfoBar*> list;
    if (!m_window)
        return list;
    const auto notices = NoticeStack::forHost(stackHost(), NoticeStack::Edge::Top)->notices();
    for (QWidget* w : notices)
        if (w->objectName() == QLatin1String("toast"))
            if (auto* bar = qobject_cast<InfoBar*>(w))
                list.append(bar);
    return list;
}

} // namespace zorvu
