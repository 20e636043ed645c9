#pragma once

#include "ui/flyout.h"

#include <QPushButton>

namespace zorvu {

class MenuFlyout;

// A button that drops down its menu flyout below itself. The title is plain text: an "&"
// in it shows as typed rather than marking a shortcut.
class DropDownButton : public QPushButton {
    Q_OBJECT
public:
    explicit DropDownButton(QWidget* parent = nullptr);
    explicit DropDownButton(const QString& title, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const { return m_title; }

    MenuFlyout* menuFlyout() const { return m_menu; }
    void setMenuPlacement(FlyoutPlacement placement);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void openMenu();

    MenuFlyout* m_menu;
    QString m_title;
};

} // namespace zorvu
