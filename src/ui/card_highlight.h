#pragma once

#include <QWidget>
#include <chrono>
#include <optional>

class QPlainTextEdit;
class QPushButton;

namespace zorvu {

class Card;
class Expander;

// A card above an expandable, scrolling text area with a Copy button: the proxy console
// of the launch pages and the source view of the gallery's samples. The text is plain
// text; growing it by appending (as a console does) costs only the appended part.
class CardHighlight : public QWidget {
    Q_OBJECT
public:
    CardHighlight(QWidget* child, const QString& text, const QString& title, bool initiallyOpen, int textHeight,
                  const std::optional<QColor>& backgroundColor = std::nullopt, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);

    // Follows the user's last open or close; the Copy button shows only while open.
    bool isOpen() const { return m_isOpen; }
    // True from a press of Copy until the first pending reset.
    bool isCopied() const { return m_copied; }

    // Jumps the text area to its end so the last line shows; nothing while it is closed
    // or off screen.
    void scrollContentToDown();

    Card* card() const { return m_card; }
    Expander* expander() const { return m_expander; }
    QPlainTextEdit* textArea() const { return m_textArea; }
    QPushButton* copyButton() const { return m_copy; }

    static constexpr std::chrono::milliseconds kCopiedDuration{1500};

signals:
    void copiedChanged(bool copied);

private:
    void copy();
    void setCopied(bool copied);
    void updateCopyButton();

    Card* m_card = nullptr;
    Expander* m_expander = nullptr;
    QPlainTextEdit* m_textArea = nullptr;
    QPushButton* m_copy = nullptr;
    QString m_text;
    bool m_isOpen = false;
    bool m_copied = false;
};

} // namespace zorvu
