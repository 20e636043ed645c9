#pragma once

#include <QWidget>

class QPushButton;

namespace zorvu {

// Stands in for a page that needs a signed-in user. It only opens the sign-in, through the
// application's login prompt: the page that shows it swaps in its own content when the login
// state reports the sign-in.
class NeedLoginPage : public QWidget {
    Q_OBJECT
public:
    explicit NeedLoginPage(QWidget* parent = nullptr);

    QPushButton* startButton() const { return m_start; }

private:
    QPushButton* m_start;
};

} // namespace zorvu
