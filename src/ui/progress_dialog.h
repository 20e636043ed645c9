#pragma once

#include "ui/content_dialog.h"

#include <optional>

class QLabel;

namespace zorvu {

class ProgressRing;

// A modal "please wait" over its window that the user cannot dismiss: neither Escape nor
// clicks on the barrier close it; only the code that opened it does, with dismiss().
class ProgressDialog : public ModalOverlay {
    Q_OBJECT
public:
    explicit ProgressDialog(QWidget* owner);

    void setText(const QString& text);
    QString text() const;
    // A percentage (clamped to 0..100), or nullopt for a ring that only spins.
    void setValue(std::optional<double> percent);
    std::optional<double> value() const;
    ProgressRing* ring() const { return m_ring; }

    void open();
    void dismiss();

signals:
    void dismissed();

private:
    QLabel* m_label;
    ProgressRing* m_ring;
};

} // namespace zorvu
