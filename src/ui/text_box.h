#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>

namespace zorvu {

// A single-line text box of the kit; disabled and read-only are QLineEdit's own states,
// drawn dimmed and without the focus underline respectively by the theme.
class TextBox : public QLineEdit {
    Q_OBJECT
public:
    explicit TextBox(const QString& placeholder = {}, QWidget* parent = nullptr);
};

// A text box without a line limit: Return starts a new line and the box grows with its text
// up to `maximumLines`, then scrolls.
class MultiLineTextBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit MultiLineTextBox(QWidget* parent = nullptr);
    void setMaximumLines(int lines);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    int m_maxLines = 10;
};

} // namespace zorvu
