#pragma once

#include <QWidget>

namespace zorvu {

// The shell of the level-80 family (3.3.5 and 3.4.3). Until that family's pages exist it
// only says so.
class Start80NavPage : public QWidget {
    Q_OBJECT
public:
    explicit Start80NavPage(int section, QWidget* parent = nullptr);
    int section() const { return m_section; }

private:
    int m_section;
};

} // namespace zorvu
