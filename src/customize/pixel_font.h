#pragma once

#include "ui/app_theme.h"

#include <QFont>

namespace zorvu {

// The customisation pages size their text in pixels, to match the artwork beside it.
inline QFont pixelFont(int size)
{
    QFont font = AppTheme::textFont(TextStyle::Body);
    font.setPixelSize(size);
    return font;
}

} // namespace zorvu
