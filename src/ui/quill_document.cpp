/*
 * Converts a Quill-style delta (a list of insert operations with attributes) into a QTextDocument
 * and back again. load builds the lines in three stages: inline attributes become character
 * formats, the attributes carried by each "\n" become the block format of the line it ends, and
 * list kinds are applied once every block exists, after which regroupLists merges neighbouring
 * lines into shared lists. contents walks the blocks and fragments to rebuild a delta. Attribute
 * values that still mean what the document shows are written back exactly as they were read, and
 * keys the document does not interpret are kept verbatim. Image embeds are tracked by id in
 * m_pictures with a Missing, Loading or Shown state, which QuillEmbedHandler reads to size and
 * draw them; QuillStyles adds display-only styling on top of the stored formats.
 */
#include "ui/quill_document.h"

#include "core/files/paths.h"
#include "ui/app_theme.h"
#include "ui/cached_image.h"
#include "ui/icons.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTextList>
#include <QTextObjectInterface>

namespace zorvu {

namespace {

// Function-local static holding the override installed by setQuillImageLoader; it stays empty
// until one is set, which is what loadWebImage tests for.
QuillImageLoader& imageLoader()
{
    static QuillImageLoader loader;
    return loader;
}

// Sends the request to the installed override when there is one, and otherwise to dcm().load with
// an empty third argument; done is moved into whichever path is taken.
void loadWebImage(const QUrl& url, QObject* context, std::function<void(const QImage&)> done)
{
    if (imageLoader()) {
        imageLoader()(url, context, std::move(done));
        return;
    }
    dcm().load(url, context, {}, std::move(done));
}

// ---- attribute keys -------------------------------------------------------------------

const QString kBold = QStringLiteral("bold");
const QString kUnderline = QStringLiteral("underline");
const QString kStrike = QStringLiteral("strike");
const QString kLink = QStringLiteral("link");
const QString kHeader = QStringLiteral("header");
const QString kList = QStringLiteral("list");
const QString kAlign = QStringLiteral("align");
const QString kCodeBlock = QStringLiteral("code-block");
const QString kBlockquote = QStringLiteral("blockquote");
// "indent" is not in kLineKeys, so it is stored verbatim in the LineExtra property and written
// back untouched; displayIndent and the list code read it from there.
const QString kListIndent = QStringLiteral("indent");

// Only these keys are turned into character formatting; every other key on a text op goes into
// InlineExtra unchanged.
const QStringList kInlineKeys{kBold, kUnderline, kStrike, kLink};
const QStringList kLineKeys{kHeader, kList, kAlign, kCodeBlock, kBlockquote};

// An empty object becomes an empty string and, in objectFromText, an empty string becomes an empty
// object, so a property that was never set reads back as no attributes.
QString toJsonText(const QJsonObject& object)
{
    return object.isEmpty() ? QString() : QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QJsonObject objectFromText(const QString& text)
{
    return text.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(text.toUtf8()).object();
}

// QJsonDocument cannot hold a bare scalar, so the value is wrapped in a one-element array;
// valueFromText unwraps element 0, and text that does not parse as an array yields an undefined
// value.
QString valueToText(const QJsonValue& value)
{
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped);
}

QJsonValue valueFromText(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).array().at(0);
}

using Meaning = std::optional<QJsonValue>;

// Only true, or a non-empty string, counts; a number such as 1 does not, so {"code-block": 1}
// shows as plain text.
bool truthy(const QJsonValue& value)
{
    return value.isBool() ? value.toBool() : (value.isString() && !value.toString().isEmpty());
}

// What the format can show of an attribute value, as the value we would write for it;
// nullopt when the value shows as nothing.
Meaning meaningOf(const QString& key, const QJsonValue& value)
{
    // Inline toggles count only as the boolean true; a string "true" means nothing here.
    if (key == kBold || key == kUnderline || key == kStrike)
        return value.isBool() && value.toBool() ? Meaning(true) : std::nullopt;
    if (key == kLink)
        return value.isString() && !value.toString().isEmpty() ? Meaning(value) : std::nullopt;
    // A header must be a whole number from 1 to 6 stored as a JSON number: 2.0 gives 2, while 2.5,
    // 7 and the string "2" give nullopt (a string is not a double, so the level test is never
    // reached).
    if (key == kHeader) {
        const double level = value.toDouble();
        return value.isDouble() && level >= 1 && level <= 6 && level == int(level) ? Meaning(int(level)) : std::nullopt;
    }
    if (key == kList) {
        static const QStringList kinds{QStringLiteral("ordered"), QStringLiteral("bullet"),
                                       QStringLiteral("unchecked"), QStringLiteral("checked")};
        // toString of a non-string value is empty, so numbers and objects never match one of these
        // kinds.
        return kinds.contains(value.toString()) ? Meaning(value) : std::nullopt;
    }
    if (key == kAlign) {
        static const QStringList aligns{QStringLiteral("left"), QStringLiteral("center"),
                                        QStringLiteral("right"), QStringLiteral("justify")};
        return aligns.contains(value.toString()) ? Meaning(value) : std::nullopt;
    }
    // Code block and blockquote accept any truthy value but are always written back as true when
    // their meaning changed.
    if (key == kCodeBlock || key == kBlockquote)
        return truthy(value) ? Meaning(true) : std::nullopt;
    return std::nullopt;
}

// The written attributes: a value as read stays as it was while it still means what the
// format shows; otherwise the format's own value is written.
void writeShown(QJsonObject& out, const QJsonObject& original, const QString& key, const Meaning& shown)
{
    // Worked cases: a header read as 2.0 and still shown at level 2 is written as 2.0; bold read
    // as "yes" (meaning nothing) on text that is still not bold is written back as "yes"; when the
    // shown meaning changes, the format's value replaces it, and if the format now shows nothing
    // the key is dropped.
    if (original.contains(key) && meaningOf(key, original.value(key)) == shown)
        out.insert(key, original.value(key));
    else if (shown)
        out.insert(key, *shown);
}

// ---- inline formats -------------------------------------------------------------------

void applyInline(QTextCharFormat& format, const QString& key, const QJsonValue& meaning)
{
    // meaning has already passed meaningOf, so a link here is always a non-empty string.
    if (key == kBold)
        format.setFontWeight(QFont::Bold);
    else if (key == kUnderline)
        format.setFontUnderline(true);
    else if (key == kStrike)
        format.setFontStrikeOut(true);
    else if (key == kLink) {
        format.setAnchor(true);
        format.setAnchorHref(meaning.toString());
    }
}

// Keeps the attributes of `keys` as read in `originalProperty` and every other one verbatim
// in `extraProperty`; calls `show` for each of `keys` whose value the format can show.
void keepAttributes(QTextFormat& format, const QJsonObject& attributes, const QStringList& keys, int originalProperty,
                    int extraProperty, const std::function<void(const QString& key, const QJsonValue& meaning)>& show)
{
    // original holds the interpreted keys exactly as read, so writeShown can later compare them
    // with what the format shows; extra collects everything else.
    QJsonObject original;
    QJsonObject extra;
    for (auto it = attributes.begin(); it != attributes.end(); ++it) {
        if (!keys.contains(it.key())) {
            extra.insert(it.key(), it.value());
            continue;
        }
        original.insert(it.key(), it.value());
        if (const Meaning meaning = meaningOf(it.key(), it.value()))
            show(it.key(), *meaning);
    }
    // Properties are set only when non-empty, so a run with no attributes carries no extra
    // properties and merges with plain neighbouring text.
    if (!original.isEmpty())
        format.setProperty(originalProperty, toJsonText(original));
    if (!extra.isEmpty())
        format.setProperty(extraProperty, toJsonText(extra));
}

QTextCharFormat inlineFormat(const QJsonObject& attributes)
{
    QTextCharFormat format;
    keepAttributes(format, attributes, kInlineKeys, quill::InlineOriginal, quill::InlineExtra,
                   [&format](const QString& key, const QJsonValue& meaning) { applyInline(format, key, meaning); });
    return format;
}

// Starts from the verbatim extras so unknown keys come back, then adds the interpreted keys from
// what the format currently shows rather than from the stored originals.
QJsonObject inlineAttributes(const QTextCharFormat& format)
{
    QJsonObject out = objectFromText(format.stringProperty(quill::InlineExtra));
    const QJsonObject original = objectFromText(format.stringProperty(quill::InlineOriginal));
    // Any weight from Bold upwards reads as bold. The heading weight added by QuillStyles lives
    // only in the layout's extra formats, so it never reaches this check.
    writeShown(out, original, kBold, format.fontWeight() >= QFont::Bold ? Meaning(true) : std::nullopt);
    writeShown(out, original, kUnderline, format.fontUnderline() ? Meaning(true) : std::nullopt);
    writeShown(out, original, kStrike, format.fontStrikeOut() ? Meaning(true) : std::nullopt);
    // An href on a format that is no longer an anchor is ignored, so clearing the anchor flag
    // alone removes the link.
    const QString href = format.isAnchor() ? format.anchorHref() : QString();
    writeShown(out, original, kLink, href.isEmpty() ? std::nullopt : Meaning(href));
    return out;
}

// ---- line formats ---------------------------------------------------------------------

quill::ListKind listKindOf(const QString& value)
{
    using quill::ListKind;
    if (value == QLatin1String("ordered"))
        return ListKind::Ordered;
    if (value == QLatin1String("bullet"))
        return ListKind::Bullet;
    if (value == QLatin1String("unchecked"))
        return ListKind::Unchecked;
    if (value == QLatin1String("checked"))
        return ListKind::Checked;
    return ListKind::None;
}

// None maps to an empty string, which lineAttributes takes to mean the line has no list.
QString listValue(quill::ListKind kind)
{
    switch (kind) {
    case quill::ListKind::Ordered: return QStringLiteral("ordered");
    case quill::ListKind::Bullet: return QStringLiteral("bullet");
    case quill::ListKind::Unchecked: return QStringLiteral("unchecked");
    case quill::ListKind::Checked: return QStringLiteral("checked");
    case quill::ListKind::None: break;
    }
    return {};
}

// Any value other than center, right or justify falls back to left; meaningOf has already limited
// the values that reach this point.
Qt::Alignment alignmentOf(const QString& value)
{
    if (value == QLatin1String("center"))
        return Qt::AlignHCenter;
    if (value == QLatin1String("right"))
        return Qt::AlignRight;
    if (value == QLatin1String("justify"))
        return Qt::AlignJustify;
    return Qt::AlignLeft;
}

// Reads "indent" from the verbatim extras and clamps it to 0..8, so 12 gives 8 and -3 gives 0; a
// missing or non-numeric value gives 0.
int displayIndent(const QTextBlockFormat& format)
{
    const QJsonValue indent = objectFromText(format.stringProperty(quill::LineExtra)).value(kListIndent);
    return indent.isDouble() ? qBound(0, indent.toInt(), 8) : 0;
}

// Margins and spacing that show the line's meaning; recomputed after every change of it.
void applyLineDisplay(QTextBlockFormat& format)
{
    // Every line gets 115% line height, whatever its kind.
    format.setLineHeight(115, QTextBlockFormat::ProportionalHeight);
    const bool code = format.boolProperty(quill::CodeBlock);
    const bool quote = format.intProperty(QTextFormat::BlockQuoteLevel) > 0;
    // A code block takes 14 px on both sides; a quote takes 18 px on the left only; a line that is
    // both is laid out as code.
    format.setLeftMargin(code ? 14 : quote ? 18 : 0);
    format.setRightMargin(code ? 14 : 0);
    format.setTopMargin(code ? 4 : 2);
    format.setBottomMargin(code ? 4 : 2);
    // objectIndex is negative only when the block is not in a list. List lines already take their
    // depth from the list format (1 + indent in setListKind), so the block indent stays 0 to avoid
    // counting it twice.
    format.setIndent(format.objectIndex() < 0 ? displayIndent(format) : 0);
}

// The list kind is returned through list instead of being applied, because a QTextList can only be
// attached once the block exists; load applies it after all lines are built.
QTextBlockFormat lineFormat(const QJsonObject& attributes, quill::ListKind* list)
{
    QTextBlockFormat format;
    *list = quill::ListKind::None;
    keepAttributes(format, attributes, kLineKeys, quill::LineOriginal, quill::LineExtra,
                   [&format, list](const QString& key, const QJsonValue& meaning) {
        if (key == kHeader)
            format.setHeadingLevel(meaning.toInt());
        else if (key == kList)
            *list = listKindOf(meaning.toString());
        else if (key == kAlign)
            format.setAlignment(alignmentOf(meaning.toString()));
        else if (key == kCodeBlock)
            format.setProperty(quill::CodeBlock, true);
        else if (key == kBlockquote)
            format.setProperty(QTextFormat::BlockQuoteLevel, 1);
    });
    // Run after the properties are set so that the margins reflect the code and quote flags just
    // applied.
    applyLineDisplay(format);
    return format;
}

// Without an explicit alignment property no align attribute is written. Centre is tested before
// justify and right; any other horizontal value reads as left.
QString alignValue(const QTextBlockFormat& format)
{
    if (!format.hasProperty(QTextFormat::BlockAlignment))
        return {};
    const Qt::Alignment horizontal = format.alignment() & Qt::AlignHorizontal_Mask;
    if (horizontal & Qt::AlignHCenter)
        return QStringLiteral("center");
    if (horizontal & Qt::AlignJustify)
        return QStringLiteral("justify");
    if (horizontal & Qt::AlignRight)
        return QStringLiteral("right");
    return QStringLiteral("left");
}

// Same scheme as inlineAttributes, applied to the block: extras first, then each interpreted key
// from what the block shows, with the list kind read from its QTextList and marker.
QJsonObject lineAttributes(const QTextBlock& block)
{
    const QTextBlockFormat format = block.blockFormat();
    QJsonObject out = objectFromText(format.stringProperty(quill::LineExtra));
    const QJsonObject original = objectFromText(format.stringProperty(quill::LineOriginal));
    const int heading = format.headingLevel();
    writeShown(out, original, kHeader, heading > 0 ? Meaning(heading) : std::nullopt);
    const QString list = listValue(QuillDocument::listKind(block));
    writeShown(out, original, kList, list.isEmpty() ? std::nullopt : Meaning(list));
    const QString align = alignValue(format);
    writeShown(out, original, kAlign, align.isEmpty() ? std::nullopt : Meaning(align));
    writeShown(out, original, kCodeBlock, format.boolProperty(quill::CodeBlock) ? Meaning(true) : std::nullopt);
    writeShown(out, original, kBlockquote,
               format.intProperty(QTextFormat::BlockQuoteLevel) > 0 ? Meaning(true) : std::nullopt);
    return out;
}

// These characters would otherwise split a block and turn into extra lines on a round trip.
bool breaksLine(QChar c)
{
    // What QTextCursor::insertText would take as the start of a new block.
    return c == u'\r' || c == QChar::ParagraphSeparator || c == QChar(0xfdd0) || c == QChar(0xfdd1);
}

// Inserts text that holds no "\n" into one line, keeping every other character as it is.
void insertLineText(QTextCursor& cursor, const QString& text, const QTextCharFormat& format)
{
    // Each line-breaking character is replaced by an object replacement character whose
    // LiteralObject format stores the original character, keeping it inside the line. Example:
    // "a\rb" inserts "a", one literal object holding "\r", then "b". The loop runs to i == size so
    // that the final segment is flushed.
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !breaksLine(text.at(i)))
            continue;
        if (i > start)
            cursor.insertText(text.mid(start, i - start), format);
        if (i < text.size()) {
            QTextCharFormat literal = format;
            literal.setObjectType(quill::LiteralObject);
            literal.setProperty(quill::LiteralText, QString(text.at(i)));
            cursor.insertText(QString(QChar::ObjectReplacementCharacter), literal);
        }
        start = i + 1;
    }
}

// Checked and Unchecked map to the same group, so toggling a check mark keeps the line in its
// list.
int listGroup(quill::ListKind kind)
{
    // Checked and unchecked lines are one check list.
    return kind == quill::ListKind::Checked ? int(quill::ListKind::Unchecked) : int(kind);
}

// Bullet and check lists share the disc style; listKind tells them apart by the block marker.
QTextListFormat::Style listStyle(quill::ListKind kind)
{
    return kind == quill::ListKind::Ordered ? QTextListFormat::ListDecimal : QTextListFormat::ListDisc;
}

} // namespace

// Replaces the loader for every later web image read; passing an empty function returns to the
// default path in loadWebImage.
void setQuillImageLoader(QuillImageLoader loader)
{
    imageLoader() = std::move(loader);
}

namespace quill {

// A "data:image/...;base64," prefix always classifies as Base64, even when the payload does not
// decode (the image is then null). A bare value must have a length that is a multiple of 4, match
// the base64 alphabet and actually decode to an image; "abcd" matches the pattern but decodes to
// nothing, so it falls through. Otherwise http(s) means Web and anything else is a local file.
ImageSource imageSource(const QString& value, QImage* image)
{
    static const QRegularExpression base64(QStringLiteral("^[A-Za-z0-9+/]+={0,2}$"));
    static const QRegularExpression dataAddress(QStringLiteral("^data:image/[^;,]*;base64,"),
                                                QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch data = dataAddress.match(value);
    const QString payload = data.hasMatch() ? value.mid(data.capturedLength()).trimmed() : value;
    if (data.hasMatch() || (payload.size() % 4 == 0 && base64.match(payload).hasMatch())) {
        QByteArray bytes = QByteArray::fromBase64(payload.toLatin1());
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer);
        const QImage decoded = reader.read();
        if (!decoded.isNull() || data.hasMatch()) {
            if (image)
                *image = decoded;
            return ImageSource::Base64;
        }
    }
    const QString lower = value.trimmed().toLower();
    if (lower.startsWith(QLatin1String("http://")) || lower.startsWith(QLatin1String("https://")))
        return ImageSource::Web;
    return ImageSource::LocalFile;
}

// Returns the canonical path only for an absolute path that lies inside one of the two image
// folders, both by its text and after symbolic links are resolved; an empty result means the path
// is refused.
QString allowedLocalImagePath(const QString& value)
{
    // A network share ("\\host\x" or "//host/x") is refused before any file system call.
    if (value.startsWith(QLatin1String("\\\\")) || value.startsWith(QLatin1String("//")))
        return {};
    QString path = value;
#ifdef Q_OS_WIN
    // After separators are converted, a mixed form such as "\/host" becomes "//host" and is caught
    // by the second share test.
    path = QDir::fromNativeSeparators(path);
    if (path.startsWith(QLatin1String("//")))
        return {};
    const Qt::CaseSensitivity cs = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity cs = Qt::CaseSensitive;
#endif
    if (path.isEmpty() || QDir::isRelativePath(path))
        return {};
    path = QDir::cleanPath(path);
    const auto inside = [cs](const QString& candidate, const QString& root) {
        // The trailing "/" stops a sibling folder from matching: with root /img, the path
        // /img2/a.png is rejected, and the root itself never counts as inside.
        return !root.isEmpty() && candidate.startsWith(QDir::cleanPath(root) + QLatin1Char('/'), cs);
    };
    const QStringList roots{getTemImageDir(), getCacheImageDir()};
    bool lexical = false;
    for (const QString& root : roots)
        lexical = lexical || inside(path, root);
    if (!lexical)
        return {};
    // A link inside the folder must not lead out of it.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist, so a missing file is refused as
    // well.
    if (canonical.isEmpty())
        return {};
    for (const QString& root : roots) {
        if (inside(canonical, QFileInfo(root).canonicalFilePath()))
            return canonical;
    }
    return {};
}

QString documentLinkAddress(const QString& href)
{
    const QString address = href.trimmed();
    // A scheme is letters before a colon; "host:8080/x" names a port, not a scheme.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:(?!\\d+(/|$))"));
    if (address.isEmpty() || scheme.match(address).hasMatch())
        return address;
    return QStringLiteral("https://") + address;
}

} // namespace quill

// ---- display of embeds and text styles ------------------------------------------------

class QuillEmbedHandler : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    // Parented to the document, so it is destroyed with it; one instance serves both object types
    // registered in the constructor.
    explicit QuillEmbedHandler(QuillDocument* document)
        : QObject(document), m_document(document)
    {
    }

    // Literal objects take no space, so a kept line-break character is invisible. The available
    // width is the text width minus both document margins and 8, at least 40, or 600 when no width
    // is set. Example: width 500 with margin 4 gives 484, so a 968x200 image is laid out at
    // 484x100. Images that are not shown get a 48x48 placeholder.
    QSizeF intrinsicSize(QTextDocument* doc, int, const QTextFormat& format) override
    {
        if (format.objectType() == quill::LiteralObject)
            return {0, 0};
        const QString kind = format.stringProperty(quill::EmbedKind);
        const qreal width = qMax<qreal>(40, doc->textWidth() > 0 ? doc->textWidth() - 2 * doc->documentMargin() - 8 : 600);
        if (kind == QLatin1String("image")) {
            const auto picture = m_document->picture(format.intProperty(quill::EmbedId));
            if (picture.state != QuillDocument::PictureState::Shown)
                return {48, 48};
            QSizeF size = picture.image.size();
            if (size.width() > width)
                size = QSizeF(width, size.height() * width / size.width());
            return size;
        }
        if (kind == QLatin1String("video") || kind == QLatin1String("formula")) {
            const QFont font = kind == QLatin1String("video") ? doc->defaultFont() : QuillDocument::codeFont();
            const QFontMetricsF metrics(font);
            const qreal pad = kind == QLatin1String("formula") ? 12 : 0;
            // Video and formula embeds are as wide as their text, capped at the available width; a
            // formula adds 12 px of width and 6 px of height for its panel.
            return {qMin(width, metrics.horizontalAdvance(text(format)) + pad), metrics.height() + pad / 2};
        }
        return {20, 20};
    }

    // Paints into the rectangle that intrinsicSize reserved; the painter state is saved and
    // restored so these settings do not leak into the surrounding text.
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int, const QTextFormat& format) override
    {
        if (format.objectType() == quill::LiteralObject)
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        const QString kind = format.stringProperty(quill::EmbedKind);
        if (kind == QLatin1String("image")) {
            const auto picture = m_document->picture(format.intProperty(quill::EmbedId));
            if (picture.state == QuillDocument::PictureState::Shown) {
                painter->drawImage(rect, picture.image);
            } else {
                painter->setPen(QPen(AppTheme::strokeColor(), 1));
                painter->setBrush(AppTheme::cardColor());
                painter->drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
                // Missing shows the image glyph with a diagonal stroke across it, and Loading
                // shows the sync glyph; both sit on a rounded card.
                const bool missing = picture.state == QuillDocument::PictureState::Missing;
                const QPixmap glyph = icons::pixmap(missing ? QStringLiteral("image") : QStringLiteral("sync"), 24,
                                                   AppTheme::secondaryTextColor(), painter->device()->devicePixelRatioF());
                painter->drawPixmap(QRectF(rect.center() - QPointF(12, 12), QSizeF(24, 24)), glyph, glyph.rect());
                if (missing) {
                    painter->setPen(QPen(QColor(0xd1, 0x34, 0x38), 2));
                    painter->drawLine(rect.center() + QPointF(-12, 12), rect.center() + QPointF(12, -12));
                }
            }
        } else if (kind == QLatin1String("video")) {
            QFont font = doc->defaultFont();
            font.setUnderline(true);
            painter->setFont(font);
            painter->setPen(QuillDocument::linkColor());
            painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter,
                              QFontMetricsF(font).elidedText(text(format), Qt::ElideMiddle, rect.width()));
        } else if (kind == QLatin1String("formula")) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(QuillDocument::codePanelColor());
            painter->drawRoundedRect(rect, 4, 4);
            painter->setFont(QuillDocument::codeFont());
            painter->setPen(QuillDocument::codeTextColor());
            painter->drawText(rect, Qt::AlignCenter,
                              QFontMetricsF(QuillDocument::codeFont()).elidedText(text(format), Qt::ElideRight, rect.width() - 8));
        } else {
            // An embed kind we do not know: a small mark where it stands.
            painter->setPen(QPen(AppTheme::secondaryTextColor(), 1));
            painter->setBrush(Qt::NoBrush);
            const QRectF box = rect.adjusted(2.5, 2.5, -2.5, -2.5);
            painter->drawRoundedRect(box, 3, 3);
            painter->drawText(box, Qt::AlignCenter, QStringLiteral("?"));
        }
        painter->restore();
    }

    // The text of a video or formula embed: its value when that is a text.
    static QString text(const QTextFormat& format)
    {
        const QJsonValue value = valueFromText(format.stringProperty(quill::EmbedValue));
        return value.isString() ? value.toString() : valueToText(value);
    }

private:
    QuillDocument* m_document;
};

// Heading sizes, code style and link colour over the document's own formats: the formats
// keep only what the document means, so reading it back never meets display values.
class QuillStyles : public QSyntaxHighlighter {
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    // Styling is applied through the highlighter, so it lives only in the layout's extra formats;
    // the stored character formats keep just the document's meaning, and inlineAttributes never
    // reads these sizes or colours.
    void highlightBlock(const QString& text) override
    {
        const QTextBlock block = currentBlock();
        const QTextBlockFormat format = block.blockFormat();
        QTextCharFormat base;
        if (format.boolProperty(quill::CodeBlock)) {
            // Only the font properties actually set on codeFont are applied, so bold and other
            // inline formatting inside a code block survive.
            base.setFont(QuillDocument::codeFont(), QTextCharFormat::FontPropertiesSpecifiedOnly);
            base.setForeground(QuillDocument::codeTextColor());
        } else if (const int level = format.headingLevel(); level > 0) {
            base.setProperty(QTextFormat::FontPixelSize, QuillDocument::headingPixelSize(level));
            base.setFontWeight(QFont::Bold);
        }
        if (!base.properties().isEmpty())
            setFormat(0, int(text.size()), base);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isAnchor())
                continue;
            QTextCharFormat link = base;
            link.setForeground(QuillDocument::linkColor());
            link.setFontUnderline(true);
            // Fragment positions are document positions, while setFormat expects offsets within
            // the block.
            setFormat(fragment.position() - block.position(), fragment.length(), link);
        }
    }
};

// The default font is set before any content is loaded, so heading sizes and embed metrics start
// from kTextPixelSize.
QuillDocument::QuillDocument(QObject* parent)
    : QTextDocument(parent)
{
    QFont font = defaultFont();
    font.setPixelSize(kTextPixelSize);
    setDefaultFont(font);
    auto* embeds = new QuillEmbedHandler(this);
    documentLayout()->registerHandler(quill::EmbedObject, embeds);
    documentLayout()->registerHandler(quill::LiteralObject, embeds);
    // Passing this attaches the highlighter to the document, so every block is restyled as it
    // changes.
    m_styles = new QuillStyles(this);
}

// Levels 4 to 6 keep the body size; QuillStyles still makes them bold.
int QuillDocument::headingPixelSize(int level)
{
    switch (level) {
    case 1: return 33;
    case 2: return 28;
    case 3: return 23;
    default: return kTextPixelSize;
    }
}

QColor QuillDocument::codeTextColor() { return QColor(0x12, 0x2b, 0x6e); }
QColor QuillDocument::codePanelColor() { return QColor(0xe8, 0xe8, 0xe8); }
QColor QuillDocument::linkColor() { return QColor(0x6c, 0xb8, 0xff); }

QFont QuillDocument::codeFont()
{
    QFont font(QStringLiteral("Microsoft YaHei"));
    font.setPixelSize(kCodePixelSize);
    font.setStyleHint(QFont::Monospace);
    return font;
}

// The whole load runs with undo disabled and inside one edit block, so it cannot be undone and
// ends with the document unmodified.
void QuillDocument::load(const Delta& delta)
{
    setUndoRedoEnabled(false);
    clear();
    // Replacing m_loads makes the QPointer captured by web reads from the previous load null, so
    // their answers are ignored. m_nextId is not reset, so ids from an earlier load can never
    // match new pictures.
    m_pictures.clear();
    m_loadingValues.clear();
    delete m_loads;
    m_loads = new QObject(this);

    const Delta document = normaliseDelta(delta);
    QTextCursor cursor(this);
    cursor.beginEditBlock();
    QList<quill::ListKind> lists;
    bool firstLine = true;
    // The first line reuses the empty block the cleared document already has; every later line
    // inserts a new block with default formats.
    const auto startLine = [&] {
        if (!firstLine)
            cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        firstLine = false;
    };
    bool lineOpen = false;
    for (const DeltaOp& op : document) {
        if (!lineOpen) {
            startLine();
            lineOpen = true;
        }
        // Only an image with a string value becomes a tracked picture; every embed keeps its kind
        // and value, plus any attributes verbatim, for contents to write back.
        if (!op.isText()) {
            QTextCharFormat format;
            if (op.embedKind() == QLatin1String("image") && op.embedValue().isString())
                format = imageFormat(op.embedValue().toString());
            format.setObjectType(quill::EmbedObject);
            format.setProperty(quill::EmbedKind, op.embedKind());
            format.setProperty(quill::EmbedValue, valueToText(op.embedValue()));
            if (!op.attributes.isEmpty())
                format.setProperty(quill::EmbedAttributes, toJsonText(op.attributes));
            cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
            continue;
        }
        const QTextCharFormat format = inlineFormat(op.attributes);
        // Example "a\nb\n" splits into "a", "b", "". "a" is inserted; at the first "\n" its line
        // gets this op's attributes and "b" opens a new line; at the second "\n" that line is
        // closed too, but the empty last piece opens nothing, so a trailing newline adds no empty
        // block until a later op needs one.
        const QStringList pieces = op.text().split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            if (i > 0) {
                // A line ends: its attributes are those of its "\n".
                quill::ListKind list;
                cursor.setBlockFormat(lineFormat(op.attributes, &list));
                lists.append(list);
                lineOpen = false;
                if (i + 1 < pieces.size() || !pieces.at(i).isEmpty()) {
                    startLine();
                    lineOpen = true;
                }
            }
            insertLineText(cursor, pieces.at(i), format);
        }
    }
    // Lists, now that every line stands.
    QTextBlock block = begin();
    // lists holds one entry per closed line in block order; a final line that was never closed by
    // a "\n" has no entry and gets no list.
    for (qsizetype i = 0; i < lists.size() && block.isValid(); ++i, block = block.next()) {
        if (lists.at(i) != quill::ListKind::None)
            setListKind(block, lists.at(i));
    }
    cursor.endEditBlock();
    // Runs after the edit block so that each list created by setListKind is merged into runs of
    // neighbouring lines.
    regroupLists();
    setUndoRedoEnabled(true);
    setModified(false);
}

// Every block, the last one included, ends with a "\n" op carrying its line attributes, so the
// returned delta always ends in a newline.
Delta QuillDocument::contents() const
{
    Delta delta;
    for (QTextBlock block = begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            const QString text = fragment.text();
            if (format.objectType() == quill::EmbedObject) {
                const QJsonObject insert{{format.stringProperty(quill::EmbedKind),
                                          valueFromText(format.stringProperty(quill::EmbedValue))}};
                // Neighbouring embeds with identical formats merge into one fragment, so each
                // character of the fragment becomes its own insert.
                for (qsizetype i = 0; i < text.size(); ++i)
                    delta.append({insert, objectFromText(format.stringProperty(quill::EmbedAttributes))});
            } else if (format.objectType() == quill::LiteralObject) {
                // Literal objects with the same stored character merge the same way, and each one
                // is restored to that character; different characters differ in LiteralText and
                // form separate fragments.
                QString literal;
                for (qsizetype i = 0; i < text.size(); ++i)
                    literal += format.stringProperty(quill::LiteralText);
                delta.append({literal, inlineAttributes(format)});
            } else {
                delta.append({text, inlineAttributes(format)});
            }
        }
        delta.append({QStringLiteral("\n"), lineAttributes(block)});
    }
    return normaliseDelta(delta);
}

// Registers a new picture under the next id and reads it at once, so a web image is already
// loading when the format is returned.
QTextCharFormat QuillDocument::imageFormat(const QString& value)
{
    const int id = m_nextId++;
    QTextCharFormat format;
    format.setObjectType(quill::EmbedObject);
    format.setProperty(quill::EmbedKind, QStringLiteral("image"));
    format.setProperty(quill::EmbedValue, valueToText(value));
    format.setProperty(quill::EmbedId, id);

    Picture picture;
    picture.value = value;
    m_pictures.insert(id, picture);
    readPicture(id);
    return format;
}

// Each read starts from Missing and resets the image, so a picture that is read again never keeps
// an earlier result.
void QuillDocument::readPicture(int id)
{
    Picture& picture = m_pictures[id];
    const QString value = picture.value;
    picture.image = QImage();
    picture.base64 = false;
    picture.state = PictureState::Missing;
    QImage decoded;
    switch (quill::imageSource(value, &decoded)) {
    case quill::ImageSource::Base64:
        picture.base64 = true;
        picture.image = decoded;
        break;
    case quill::ImageSource::Web: {
        // Web reads return early, skipping the final state check; the answer arrives later through
        // the callback.
        picture.state = PictureState::Loading;
        QPointer<QObject> loads = m_loads;
        // The callback captures the value and the current loads context: it ignores the answer
        // after a new load, after the picture was dropped, after its value changed, or once the
        // picture has left the Loading state.
        loadWebImage(QUrl(value.trimmed()), m_loads, [this, id, value, loads](const QImage& image) {
            // A slot reused for a later read of the same embed takes only its own answer.
            if (!loads || !m_pictures.contains(id) || m_pictures.value(id).value != value
                || m_pictures.value(id).state != PictureState::Loading)
                return;
            Picture& slot = m_pictures[id];
            slot.image = image;
            slot.state = image.isNull() ? PictureState::Missing : PictureState::Shown;
            refreshPictures();
        });
        return;
    }
    case quill::ImageSource::LocalFile: {
        // A refused path leaves the picture Missing, the same as an unreadable file.
        const QString path = quill::allowedLocalImagePath(value);
        if (path.isEmpty())
            break;
        QImageReader reader(path);
        picture.image = reader.read();
        break;
    }
    }
    // A picture with no image is shown as Loading while its value is in m_loadingValues, that is,
    // while setPicturesLoading has marked it as being fetched elsewhere.
    if (!picture.image.isNull())
        picture.state = PictureState::Shown;
    else if (m_loadingValues.contains(value))
        picture.state = PictureState::Loading;
}

// Only Missing pictures switch to Loading, so shown images are left alone; pictures read later
// with the same value also start as Loading until reloadPictures is called.
void QuillDocument::setPicturesLoading(const QString& value)
{
    m_loadingValues.insert(value);
    bool changed = false;
    for (auto it = m_pictures.begin(); it != m_pictures.end(); ++it) {
        if (it->value == value && it->state == PictureState::Missing) {
            it->state = PictureState::Loading;
            changed = true;
        }
    }
    if (changed)
        refreshPictures();
}

// The value is removed from m_loadingValues first, so readPicture ends in Shown or Missing instead
// of falling back to Loading.
void QuillDocument::reloadPictures(const QString& value)
{
    m_loadingValues.remove(value);
    bool found = false;
    for (auto it = m_pictures.begin(); it != m_pictures.end(); ++it) {
        if (it->value == value) {
            readPicture(it.key());
            found = true;
        }
    }
    if (found)
        refreshPictures();
}

// Work is skipped while the text width is unchanged; refreshPictures sets m_fittedWidth to -1 to
// force a pass.
void QuillDocument::fitEmbeds()
{
    if (qFuzzyCompare(m_fittedWidth, textWidth()))
        return;
    m_fittedWidth = textWidth();
    // Setting a line's formats drops its shaping, so its embeds are asked for their size again.
    for (QTextBlock block = begin(); block.isValid(); block = block.next()) {
        if (block.layout())
            block.layout()->setFormats(block.layout()->formats());
    }
    markContentsDirty(0, characterCount());
}

// Pictures change size when they load or fail, so every line is refitted before views are told
// through pictureChanged.
void QuillDocument::refreshPictures()
{
    m_fittedWidth = -1;
    fitEmbeds();
    emit pictureChanged();
}

// Membership in a decimal list means Ordered whatever the marker; otherwise the block marker
// chooses checked, unchecked or bullet.
quill::ListKind QuillDocument::listKind(const QTextBlock& block)
{
    const QTextList* list = block.textList();
    if (!list)
        return quill::ListKind::None;
    if (list->format().style() == QTextListFormat::ListDecimal)
        return quill::ListKind::Ordered;
    switch (block.blockFormat().marker()) {
    case QTextBlockFormat::MarkerType::Checked: return quill::ListKind::Checked;
    case QTextBlockFormat::MarkerType::Unchecked: return quill::ListKind::Unchecked;
    default: return quill::ListKind::Bullet;
    }
}

// The display margins are recomputed after each change so they follow the new meaning, and the
// block is restyled so heading and code styling appear at once.
void QuillDocument::setLineFormat(const QTextBlock& block, const std::function<void(QTextBlockFormat&)>& change)
{
    QTextBlockFormat format = block.blockFormat();
    change(format);
    applyLineDisplay(format);
    QTextCursor cursor(block);
    cursor.setBlockFormat(format);
    m_styles->rehighlightBlock(block);
}

void QuillDocument::setListKind(const QTextBlock& block, quill::ListKind kind)
{
    QTextList* list = block.textList();
    // A line leaves its list when the kind becomes None or changes group; bullet to checked leaves
    // and rejoins a new list, while checked to unchecked stays and only changes the marker.
    if (list && (kind == quill::ListKind::None || listGroup(listKind(block)) != listGroup(kind))) {
        list->remove(block);
        list = nullptr;
    }
    if (!list && kind != quill::ListKind::None) {
        QTextListFormat listFormat;
        listFormat.setStyle(listStyle(kind));
        // Each new list has its own QTextList indented by 1 + the line's "indent"; regroupLists
        // later merges neighbouring lines into shared lists.
        listFormat.setIndent(1 + displayIndent(block.blockFormat()));
        QTextCursor cursor(block);
        cursor.createList(listFormat);
    }
    // QTextList::remove indents the line it lets go: the display margins come back here.
    setLineFormat(block, [kind](QTextBlockFormat& format) {
        if (kind == quill::ListKind::Checked)
            format.setMarker(QTextBlockFormat::MarkerType::Checked);
        else if (kind == quill::ListKind::Unchecked)
            format.setMarker(QTextBlockFormat::MarkerType::Unchecked);
        else
            format.clearProperty(QTextFormat::BlockMarker);
    });
}

// Keeps a stack of open lists by indent. Example: bullet at indent 0, bullet at 1, bullet at 0.
// The first opens list A, the second has no open entry at its depth and keeps its own list B, and
// the third pops B and is added to A. A line with no list clears the stack.
void QuillDocument::regroupLists()
{
    // A list holds the lines of one kind that follow each other; a deeper line between two
    // of them (by "indent") leaves them in one list, as nested items do.
    struct Open {
        int group;
        int indent;
        QTextList* list;
    };
    QList<Open> open;
    QSet<QTextList*> used;
    for (QTextBlock block = begin(); block.isValid(); block = block.next()) {
        const quill::ListKind kind = listKind(block);
        if (kind == quill::ListKind::None) {
            open.clear();
            continue;
        }
        const int indent = displayIndent(block.blockFormat());
        while (!open.isEmpty() && open.last().indent > indent)
            open.removeLast();
        // A different list group at the same depth closes that level, so a numbered run and a
        // bullet run side by side stay separate lists.
        if (!open.isEmpty() && open.last().indent == indent && open.last().group != listGroup(kind))
            open.removeLast();
        QTextList* current = block.textList();
        if (!open.isEmpty() && open.last().indent == indent) {
            // add moves the block out of the list it was in, so only lines not already in the open
            // list need it.
            if (current != open.last().list)
                open.last().list->add(block);
            continue;
        }
        // This happens when one QTextList spans a break, for example two runs separated by a plain
        // line; the later run gets a copy of the list format with its own indent.
        if (used.contains(current)) {
            // Its list already serves lines above: this run starts a list of its own.
            QTextListFormat listFormat = current->format();
            listFormat.setIndent(1 + indent);
            QTextCursor cursor(block);
            current = cursor.createList(listFormat);
        }
        used.insert(current);
        open.append({listGroup(kind), indent, current});
    }
}

// A level of 0 or below removes the heading property entirely, leaving a body line.
void QuillDocument::setHeading(const QTextBlock& block, int level)
{
    setLineFormat(block, [level](QTextBlockFormat& format) {
        if (level > 0)
            format.setHeadingLevel(level);
        else
            format.clearProperty(QTextFormat::HeadingLevel);
    });
}

// applyLineDisplay runs afterwards through setLineFormat, so margins and spacing stay unchanged.
void QuillDocument::setAlignment(const QTextBlock& block, Qt::Alignment alignment)
{
    setLineFormat(block, [alignment](QTextBlockFormat& format) { format.setAlignment(alignment); });
}

void QuillDocument::setCodeBlock(const QTextBlock& block, bool on)
{
    setLineFormat(block, [on](QTextBlockFormat& format) {
        if (on)
            format.setProperty(quill::CodeBlock, true);
        else
            format.clearProperty(quill::CodeBlock);
    });
}

// Quotes only ever use level 1, matching what load writes and what lineAttributes reads.
void QuillDocument::setBlockquote(const QTextBlock& block, bool on)
{
    setLineFormat(block, [on](QTextBlockFormat& format) {
        if (on)
            format.setProperty(QTextFormat::BlockQuoteLevel, 1);
        else
            format.clearProperty(QTextFormat::BlockQuoteLevel);
    });
}

// The list goes first while the block is still a member; the format is then reset to defaults,
// which also drops the stored originals and extras, so unknown line attributes and "indent" are
// lost.
void QuillDocument::clearLine(const QTextBlock& block)
{
    setListKind(block, quill::ListKind::None);
    setLineFormat(block, [](QTextBlockFormat& format) { format = QTextBlockFormat(); });
}

} // namespace zorvu

#include "quill_document.moc"
