#include "ui/plain_text.h"

#include <QTextDocument>

namespace zorvu {

QString escapeMnemonic(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
    return escaped;
}

QString plainToolTip(const QString& text)
{
    if (text.isEmpty())
        return text;
    // Wrapped as rich text on purpose, so that Qt never guesses: the escaped text shows as is.
    return Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
}

} // namespace zorvu
