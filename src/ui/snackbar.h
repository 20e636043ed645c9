#pragma once

#include <QFrame>
#include <chrono>

namespace zorvu {

// A short-lived notice in the extended layout (its content on a line of its own, with room
// for an action below), stacked at the bottom centre of a page on its NoticeStack.
class Snackbar : public QFrame {
    Q_OBJECT
public:
    explicit Snackbar(QWidget* content, QWidget* parent = nullptr);
    QWidget* content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_content;
};

inline constexpr std::chrono::milliseconds kSnackbarDuration{2000};

// Shows `content` in a snackbar over the page that `context` belongs to (its top-level page
// widget, else the window). Each call adds one; they stack and leave on their own.
Snackbar* showSnackbar(QWidget* context, QWidget* content, std::chrono::milliseconds duration = kSnackbarDuration);

} // namespace zorvu
