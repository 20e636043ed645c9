#pragma once

#include "ui/page.h"

#include <QStringList>

namespace zorvu {

// What the super macro commands are and where their documentation lives: a fixed page,
// the same whether or not a user is signed in.
class SuperMacroPage : public ScrollablePage {
    Q_OBJECT
public:
    explicit SuperMacroPage(QWidget* parent = nullptr);

    // The command lines under the short introduction, the closing line last.
    static QStringList commandLines();
    // The documentation page the link opens.
    static QString documentationLink();

protected:
    QWidget* buildHeader() override { return nullptr; }
    QList<QWidget*> buildScrollable() override;
};

} // namespace zorvu
