#pragma once

#include "ui/navigation_view.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace zorvu::app {

// One location of the program. Every page sits inside the home frame; only the launcher
// routes pass a section to the start page.
struct Route {
    QString path;
    QString name;
    QString pageName;   // the page the route shows
    int section = 0;    // the start page's section, 0 for every other page
    std::function<QWidget*()> build;
};

// The process-wide router: a stack of locations whose top is shown in the home frame.
// go() replaces the stack, pushNamed() puts a page above the current one.
class Router : public QObject {
    Q_OBJECT
public:
    explicit Router(QObject* parent = nullptr);

    // Every route, in the order they are matched.
    static const QList<Route>& routes();
    static const Route* routeForPath(const QString& path);
    static const Route* routeNamed(const QString& name);

    QString location() const { return m_stack.last(); }
    QStringList stack() const { return m_stack; }

    // Unknown locations and names are logged and change nothing.
    void go(const QString& location);
    void pushNamed(const QString& name);

    // A new page for the current location.
    QWidget* buildCurrentPage() const;

    static constexpr auto kInitialLocation = "/";

signals:
    void locationChanged(const QString& location);

private:
    QStringList m_stack{QString::fromLatin1(kInitialLocation)};
};

Router& router();

// The pane's items in the current language: the program's areas, then settings and the
// two web links. Taps go through router().
QList<PaneItem> getOriginalItems2();
QList<PaneItem> getFooterItems2();

// The pane item that belongs to a location: its position among the keyed items (footer
// items counted after the eleven main items); the launch item when none matches.
int calculateSelectedIndex(const QString& location);

} // namespace zorvu::app
