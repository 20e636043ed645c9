#pragma once

#include <QWidget>

namespace zorvu {

// The shell of the level-70 family (2.4.3 and 2.5.3). Until that family's pages exist it
// only says so.
class Start70NavPage : public QWidget {
    Q_OBJECT
public:
    explicit Start70NavPage(int section, QWidget* parent = nullptr);
    int section() const { return m_section; }

private:
    int m_section;
};

} // namespace zorvu
