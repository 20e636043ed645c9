#pragma once

#include "core/text/delta.h"

#include <QHash>
#include <QImage>
#include <QSet>
#include <QTextDocument>
#include <QTextFormat>
#include <QUrl>

#include <functional>

class QTextBlock;
class QSyntaxHighlighter;

namespace zorvu {

// Loads a picture by web address for a rich-text document; `done` gets a null image on
// failure and runs only while `context` lives. The program's network image cache by default.
using QuillImageLoader = std::function<void(const QUrl& url, QObject* context, std::function<void(const QImage&)> done)>;
// nullptr restores the network image cache.
void setQuillImageLoader(QuillImageLoader loader);

namespace quill {

// Format properties that carry the document's meaning. Display properties (margins, line
// height, list indents) are ours and never reach the written document.
enum Property {
    InlineOriginal = QTextFormat::UserProperty + 0x5100, // toolbar attributes as read (JSON text)
    InlineExtra,      // every other attribute of a text run, kept verbatim (JSON text)
    LineOriginal,     // as InlineOriginal, for the attributes of a line end
    LineExtra,        // as InlineExtra, for a line end
    CodeBlock,        // bool: the line is part of a code block
    EmbedKind,        // text: "image", "video", "formula" or any other kind
    EmbedValue,       // JSON text of the embed's value
    EmbedAttributes,  // JSON text of the embed's attributes
    EmbedId,          // int: the picture slot of an image
    LiteralText,      // the one character a literal object stands for
};

// An embed is one object character; so is a "\r", U+2029 and the frame marks inside a text,
// which QTextCursor::insertText would otherwise turn into a line break.
constexpr int EmbedObject = QTextFormat::UserObject + 0x51;
constexpr int LiteralObject = QTextFormat::UserObject + 0x52;

enum class ImageSource { Base64, Web, LocalFile };
// How an image value is read: Base64 when the whole value is Base64 (or a
// "data:image/...;base64," address) that decodes to a picture, Web for http and https
// addresses, a local file otherwise. `image` gets the decoded Base64 picture.
ImageSource imageSource(const QString& value, QImage* image = nullptr);

// The full path of a local image value when it lies inside the temporary image folder or
// the image cache folder, "" otherwise. Other users' documents name these paths, so a path
// outside them, relative, or naming a network share is never opened.
QString allowedLocalImagePath(const QString& value);

// What an address in a document opens: "https://" put before an address without a scheme.
QString documentLinkAddress(const QString& href);

// Toolbar-level kinds of a line's list.
enum class ListKind { None, Ordered, Bullet, Unchecked, Checked };

} // namespace quill

// A rich-text document shown and edited through QTextDocument: loads a Delta into blocks,
// character formats and embed objects and reads it back (see getContents of the editor).
class QuillDocument : public QTextDocument {
    Q_OBJECT
public:
    explicit QuillDocument(QObject* parent = nullptr);

    // Replaces the whole content (undo history dropped) with the normalised document.
    void load(const Delta& delta);
    Delta contents() const;

    // The picture of an image embed.
    enum class PictureState { Loading, Shown, Missing };
    struct Picture {
        PictureState state = PictureState::Missing;
        QImage image;
        QString value;
        bool base64 = false;
    };
    Picture picture(int embedId) const { return m_pictures.value(embedId); }

    // The character format of an image embed for `value`, its picture being fetched.
    QTextCharFormat imageFormat(const QString& value);

    // Pictures whose file comes later: every image embed holding `value` whose picture
    // cannot be read shows as loading rather than missing, until reloadPictures(value).
    // Neither call touches the text, the cursor, the undo history or the modified flag.
    void setPicturesLoading(const QString& value);
    // Reads again the picture of every image embed holding `value` (its file has arrived,
    // or its fetch failed): each shows what is there now.
    void reloadPictures(const QString& value);

    // Embeds are sized when their line is shaped, which a new width alone does not redo:
    // call after the text width changed.
    void fitEmbeds();

    // Line formats the toolbar sets. They keep everything else of the line.
    static quill::ListKind listKind(const QTextBlock& block);
    void setListKind(const QTextBlock& block, quill::ListKind kind);
    void setHeading(const QTextBlock& block, int level);
    void setAlignment(const QTextBlock& block, Qt::Alignment alignment);
    void setCodeBlock(const QTextBlock& block, bool on);
    void setBlockquote(const QTextBlock& block, bool on);
    // Drops every attribute of the line.
    void clearLine(const QTextBlock& block);
    // Lines of one kind next to each other form one list again, after any change of kinds.
    void regroupLists();

    // The document's text styles.
    static constexpr int kTextPixelSize = 18;
    static constexpr int kCodePixelSize = 16;
    static int headingPixelSize(int level);
    static QColor codeTextColor();
    static QColor codePanelColor();
    static QColor linkColor();
    static QFont codeFont();

signals:
    // A picture arrived or failed after the load: the layout has changed.
    void pictureChanged();

private:
    friend class QuillEmbedHandler;
    void setLineFormat(const QTextBlock& block, const std::function<void(QTextBlockFormat&)>& change);
    void refreshPictures();
    void readPicture(int embedId);
    int m_nextId = 1;
    qreal m_fittedWidth = -1;
    QHash<int, Picture> m_pictures;
    QSet<QString> m_loadingValues;
    QObject* m_loads = nullptr;   // context of the picture requests of the current load
    QSyntaxHighlighter* m_styles;
};

} // namespace zorvu
