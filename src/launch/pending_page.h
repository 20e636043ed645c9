#pragma once

#include "ui/page.h"

namespace zorvu {

// Stands in for a launcher area whose page is not built yet, and says so.
class PendingPage : public Page {
    Q_OBJECT
public:
    explicit PendingPage(const QString& title, QWidget* parent = nullptr);
    QString title() const { return m_title; }

    static QString notice();

private:
    QString m_title;
};

} // namespace zorvu
