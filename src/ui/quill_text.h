#pragma once

#include "core/text/delta.h"

#include <QTextEdit>

#include <functional>

namespace zorvu {

class QuillDocument;

// The text area the rich-text editor and viewer share: one QuillDocument, the document's
// text styles, code panels and quote bars, and the document text last loaded.
class QuillText : public QTextEdit {
    Q_OBJECT
public:
    explicit QuillText(QWidget* parent = nullptr);

    QuillDocument* quillDocument() const { return m_document; }

    // Loads the JSON text when it differs from the one last loaded; true when it loaded.
    // A text the format rejects gives the empty document; `logRejection` sends the
    // reason to the log (nothing is shown).
    bool loadText(const QString& deltaJson, bool logRejection);
    QString loadedText() const { return m_loadedText; }
    bool isLoaded() const { return m_loaded; }

    // The full height of the document laid out at the component's width.
    double contentHeight();

    // Receives contentHeight() once after the first show and after every later load.
    using HeightCallback = std::function<void(double height)>;
    void setHeightCallback(HeightCallback callback) { m_onHeight = std::move(callback); }
    // loadText() that reports the new height when it loaded.
    bool reloadText(const QString& deltaJson, bool logRejection);

    // The embed object under a viewport point: its character format, or an invalid one.
    QTextCharFormat embedAt(const QPoint& viewportPos) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QuillDocument* m_document;
    QString m_loadedText;
    bool m_loaded = false;
    HeightCallback m_onHeight;
    bool m_shown = false;
};

// Opens an address of a document: "https://" goes before an address without a scheme,
// and only http and https addresses open (others are refused and logged).
bool openDocumentLink(const QString& href);

} // namespace zorvu
