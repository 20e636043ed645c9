#pragma once

#include <QStringList>

class QWidget;

namespace zorvu {

class Flyout;

// The bubble a count opens to the right of its button: the names behind the count, one a
// line and cut with an ellipsis, scrolling beyond 500 pixels. Entries are QLabels named
// `objectName` + "Entry". The bubble belongs to `parent`; the caller deletes the one it
// opened before.
Flyout* openNameListBubble(QWidget* parent, QWidget* anchor, const QStringList& names, const QString& objectName);
// The same bubble holding one text, wrapped.
Flyout* openTextBubble(QWidget* parent, QWidget* anchor, const QString& text, const QString& objectName);

} // namespace zorvu
