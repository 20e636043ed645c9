#pragma once

#include <QPointer>
#include <QWidget>

namespace zorvu {

// The page behind every launcher route: shows the shell of the current client family with
// the route's section, and replaces it when the family menu changes the client version
// type (a release change inside a shell is quiet and leaves it alone).
class StartPage : public QWidget {
    Q_OBJECT
public:
    explicit StartPage(int section, QWidget* parent = nullptr);

    int section() const { return m_section; }
    // Start60NavPage, Start70NavPage, Start80NavPage, or the "choose a version" text.
    QWidget* shell() const { return m_shell; }

private:
    void rebuild();

    const int m_section;
    QPointer<QWidget> m_shell;
};

} // namespace zorvu
