#pragma once

#include "core/text/delta.h"

#include <QWidget>

#include <functional>
#include <optional>

class QToolButton;

namespace zorvu {

class MenuFlyout;
class QuillText;

// The rich-text editor: a formatting toolbar over the text. The owner hands it the document
// as JSON text and reads it back with getContents(). Handing a different text reloads it
// (edits and undo history go); the same text changes nothing.
class QuillEdit : public QWidget {
    Q_OBJECT
public:
    using HeightCallback = std::function<void(double height)>;   // see QuillText
    static constexpr qint64 kPastedImageLimit = 200000;

    explicit QuillEdit(const QString& deltaJson, HeightCallback onHeight = {}, QWidget* parent = nullptr);

    void setDeltaJson(const QString& deltaJson);
    QString deltaJson() const;
    Delta getContents() const;

    // For pictures that arrive after the document: see QuillDocument. The text, the cursor,
    // the undo history and what the user typed stay.
    void setPicturesLoading(const QString& imageValue);
    void reloadPictures(const QString& imageValue);

    QuillText* textArea() const { return m_text; }
    // Toolbar buttons by name: "undo", "redo", "bold", "underline", "strike", "clear",
    // "alignLeft", "alignCenter", "paragraph", "ordered", "bullet", "check", "code",
    // "quote", "link".
    QToolButton* toolButton(const QString& name) const;
    MenuFlyout* paragraphMenu() const { return m_paragraphMenu; }
    QWidget* toolbar() const { return m_toolbar; }

    // A pasted picture shrunk to a JPEG of at most kPastedImageLimit bytes in the
    // temporary image folder; nullopt for bytes that are no picture.
    static std::optional<QString> _onImagePaste(const QByteArray& bytes);

    // The link the link button sets on the selection; "" takes the link away.
    void applyLink(const QString& address);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QToolButton* addButton(const QString& name, const QString& icon, const QString& tip, bool checkable);
    void addSeparator();
    void syncToolbar();
    void toggleLineKind(const QString& name);
    void setHeading(int level);
    void clearFormatting();
    void openLinkDialog();
    template<typename F>
    void forEachSelectedBlock(F&& change);

    QuillText* m_text;
    QWidget* m_toolbar;
    MenuFlyout* m_paragraphMenu;
};

} // namespace zorvu
