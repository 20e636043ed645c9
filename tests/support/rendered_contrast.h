#pragma once

// What a push button really shows in one state: its background beside the label and the
// label's strongest pixel, read from a rendering of the button, and their contrast ratio.

#include "ui/button_colors.h"

#include <QAbstractButton>
#include <QImage>
#include <QPixmap>
#include <QTest>

namespace zorvu::test {

enum class ButtonState { Normal, Hover, Pressed };

struct RenderedLook {
    QColor background;
    QColor text;
    double ratio = 0;
};

// The button's window must be shown: hover comes from a real pointer move, as a push button
// only takes its hover look from the events (the attribute alone does not do it).
inline RenderedLook renderedLook(QAbstractButton* button, ButtonState state)
{
    button->ensurePolished();
    QWidget* window = button->window();
    const QRect onWindow(button->mapTo(window, QPoint(0, 0)), button->size());
    const QPoint away = onWindow.left() > 2 ? QPoint(1, onWindow.center().y()) : QPoint(onWindow.right() + 2, onWindow.center().y());
    if (state == ButtonState::Hover) {
        QTest::mouseMove(button, QPoint(3, button->height() / 2));
        if (!QTest::qWaitFor([button] { return button->underMouse(); }, 2000))
            qWarning("the pointer never reached the button");
    }
    button->setDown(state == ButtonState::Pressed);
    const QImage image = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
    button->setDown(false);
    if (state == ButtonState::Hover) {
        QTest::mouseMove(window, away);
        if (!QTest::qWaitFor([button] { return !button->underMouse(); }, 2000))
            qWarning("the pointer never left the button");
    }
    RenderedLook look;
    // Left of the label, clear of the rounded corners and the border.
    look.background = image.pixelColor(5, image.height() / 2);
    double best = 0;
    // Inside the border and the rounded corners, where only fill and label are.
    for (int y = 4; y < image.height() - 4; ++y) {
        for (int x = 4; x < image.width() - 4; ++x) {
            const QColor pixel = image.pixelColor(x, y);
            const double ratio = contrastRatio(pixel, look.background);
            if (ratio > best) {
                best = ratio;
                look.text = pixel;
            }
        }
    }
    look.ratio = best;
    return look;
}

inline const char* stateName(ButtonState state)
{
    switch (state) {
    case ButtonState::Normal: return "normal";
    case ButtonState::Hover: return "hover";
    case ButtonState::Pressed: return "pressed";
    }
    return "";
}

} // namespace zorvu::test
