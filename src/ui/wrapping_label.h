#pragma once

#include <QTextEdit>

class QTextDocument;

namespace zorvu {

// Outside text that wraps onto as many lines as its width needs, breaking inside a run
// without blanks (a path, a web address) when no word boundary is left, and that the user
// can select and copy by mouse. Plain text only. It asks for the width of its text on one
// line and, at any width, for the height of all its lines.
class WrappingLabel : public QTextEdit {
    Q_OBJECT
public:
    explicit WrappingLabel(const QString& text = {}, QWidget* parent = nullptr);
    ~WrappingLabel() override;

    // The text exactly as set: the document would turn some characters into others.
    QString text() const { return m_text; }
    void setText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void syncMeasure();

    QString m_text;
    // Lays the text out for size questions, so asking never disturbs what is on screen.
    QTextDocument* m_measure = nullptr;
};

} // namespace zorvu
