/*
 * QuillView is the read-only form of QuillText: it loads its first text in the constructor and
 * reloads through reloadText(), so height reports follow the first show and later loads. The mouse
 * press position is recorded so that a release can be told apart from a drag. On a plain left
 * click the view opens a link, the address of a video embed, or a menu for a shown picture that is
 * not Base64 data. The menu actions look up the picture by embed id when they run, and either save
 * it through a file picker or show it in a zoom dialog.
 */
#include "ui/quill_view.h"

#include "core/log/log.h"
#include "core/log/notices.h"
#include "ui/content_dialog.h"
#include "ui/file_pickers.h"
#include "ui/menu_flyout.h"
#include "ui/quill_document.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>

namespace zorvu {

QuillView::QuillView(const QString& deltaJson, HeightCallback onHeight, QWidget* parent)
    : QuillText(parent)
{
    // The callback is set before loading, but loadText() reports nothing; the first height goes
    // out from the first show.
    setHeightCallback(std::move(onHeight));
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::LinksAccessibleByMouse);
    loadText(deltaJson, true);
}

void QuillView::setDeltaJson(const QString& deltaJson)
{
    reloadText(deltaJson, true);
}

void QuillView::mousePressEvent(QMouseEvent* event)
{
    // This is compared with the release position to tell a click from a drag.
    m_pressPos = event->position().toPoint();
    QuillText::mousePressEvent(event);
}

void QuillView::mouseMoveEvent(QMouseEvent* event)
{
    // The base handler runs first so drag selection keeps working; only the cursor shape is
    // changed here.
    QuillText::mouseMoveEvent(event);
    const QPoint pos = event->position().toPoint();
    const QTextCharFormat embed = embedAt(pos);
    // Links, video embeds and image embeds show the pointing hand; any other embed kind keeps the
    // I-beam.
    const bool clickable = !anchorAt(pos).isEmpty()
                           || embed.stringProperty(quill::EmbedKind) == QLatin1String("video")
                           || embed.stringProperty(quill::EmbedKind) == QLatin1String("image");
    viewport()->setCursor(clickable ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

void QuillView::mouseReleaseEvent(QMouseEvent* event)
{
    // The base handler finishes any selection before a click is acted on.
    QuillText::mouseReleaseEvent(event);
    const QPoint pos = event->position().toPoint();
    // A drag selects text; only a click opens.
    if (event->button() != Qt::LeftButton || (pos - m_pressPos).manhattanLength() > QApplication::startDragDistance())
        return;
    const QString href = anchorAt(pos);
    // A link at the point takes precedence over an embed under it.
    if (!href.isEmpty()) {
        openDocumentLink(href);
        return;
    }
    const QTextCharFormat embed = embedAt(pos);
    const QString kind = embed.stringProperty(quill::EmbedKind);
    if (kind == QLatin1String("video")) {
        // The embed value holds a JSON array whose first element is the address; a value that is
        // not a string opens nothing.
        const QJsonValue value = QJsonDocument::fromJson(embed.stringProperty(quill::EmbedValue).toUtf8()).array().at(0);
        if (value.isString())
            openDocumentLink(value.toString());
        return;
    }
    if (kind == QLatin1String("image")) {
        const int id = embed.intProperty(quill::EmbedId);
        const QuillDocument::Picture picture = quillDocument()->picture(id);
        // Base64 pictures and pictures not yet in the Shown state get no menu.
        if (!picture.base64 && picture.state == QuillDocument::PictureState::Shown)
            openImageMenu(id, event->globalPosition().toPoint());
    }
}

void QuillView::openImageMenu(int embedId, const QPoint& globalPos)
{
    // Any earlier menu is deleted later, so at most one menu exists at a time; the QPointer
    // becomes null once a menu is destroyed.
    if (m_imageMenu)
        m_imageMenu->deleteLater();
    m_imageMenu = new MenuFlyout(this);
    m_imageMenu->setObjectName(QStringLiteral("quillImageMenu"));
    // The actions capture only the embed id, so the picture is looked up again when an action is
    // triggered.
    connect(m_imageMenu->addItem(QStringLiteral("Save")), &QAction::triggered, this, [this, embedId] { savePicture(embedId); });
    connect(m_imageMenu->addItem(QStringLiteral("Zoom")), &QAction::triggered, this, [this, embedId] { zoomPicture(embedId); });
    m_imageMenu->showAtPoint(globalPos);
}

MenuFlyout* QuillView::imageMenu() const
{
    return m_imageMenu;
}

void QuillView::savePicture(int embedId)
{
    const QuillDocument::Picture picture = quillDocument()->picture(embedId);
    if (picture.state != QuillDocument::PictureState::Shown)
        return;
    // The local path is kept only for a local-file source that allowedLocalImagePath() accepts;
    // any other source falls back to the URL path.
    const QString local = quill::imageSource(picture.value) == quill::ImageSource::LocalFile
                              ? quill::allowedLocalImagePath(picture.value)
                              : QString();
    // A value whose URL path is /a/b.png suggests b.png; a path without a file name falls back to
    // image.jpg.
    QString suggested = QFileInfo(local.isEmpty() ? QUrl(picture.value.trimmed()).path() : local).fileName();
    if (suggested.isEmpty())
        suggested = QStringLiteral("image.jpg");
    // The picker answers later, so the lambda checks the QPointer before it touches the view.
    QPointer<QuillView> self(this);
    filePickers().saveFile(this, suggested, FileTypeGroup{QStringLiteral("图片"), {QStringLiteral("jpg"), QStringLiteral("png")}},
                           [self, embedId, local](const QString& target) {
        if (!self || target.isEmpty())
            return;
        bool saved;
        if (!local.isEmpty()) {
            // The file as it is, not a re-encoded copy.
            QFile::remove(target);
            saved = QFile::copy(local, target);
        } else {
            // The picture is fetched again by id at save time and its decoded image is written in
            // the format the target's extension names.
            saved = self->quillDocument()->picture(embedId).image.save(target);
        }
        // A failure is both logged and shown in the error alert, with the target path.
        if (!saved) {
            ddErr(QStringLiteral("保存图片失败"), target);
            errAlert().add(QStringLiteral("保存图片失败:") + target);
        }
    });
}

void QuillView::zoomPicture(int embedId)
{
    const QuillDocument::Picture picture = quillDocument()->picture(embedId);
    if (picture.state != QuillDocument::PictureState::Shown)
        return;
    auto* dialog = new ContentDialog(this);
    dialog->setObjectName(QStringLiteral("quillZoomDialog"));
    auto* area = new QScrollArea;
    auto* label = new QLabel;
    label->setPixmap(QPixmap::fromImage(picture.image));
    area->setWidget(label);
    area->setAlignment(Qt::AlignCenter);
    // For a 1000x800 window and a 1500x400 picture, the room is 880x600, the picture is bounded to
    // 880x400, and the area gets 884x404.
    const QSize room = window()->size() - QSize(120, 200);
    // The room is never smaller than 200x200, even in a small window.
    area->setMinimumSize(picture.image.size().boundedTo(room.expandedTo(QSize(200, 200))) + QSize(4, 4));
    dialog->setContentWidget(area);
    // The panel is 48 pixels wider than the scroll area.
    dialog->setPanelSize(area->minimumWidth() + 48, window()->size());
    dialog->setCloseButtonText(QStringLiteral("关闭"));
    dialog->openOnce();
}

} // namespace zorvu
