/*
 * Shared pieces for the detail dialogs. Helper functions copy a record's content list into
 * "info_list" and read names, counts and install items from it. A row of count cells opens one
 * bubble at a time from its info buttons. A description column reloads its viewer as pictures
 * arrive. An abstract dialog owns the frame and the image store and ties the frame's body height
 * to its own height. A subclass builds its parts with `makeCounts`, `makeDescription` and
 * `makeInstallButton` and implements `install()`.
 */
#include "sharing/share_detail_parts.h"

#include "core/files/native_names.h"
#include "core/log/log.h"
#include "core/text/text_helpers.h"
#include "sharing/description_images.h"
#include "ui/app_theme.h"
#include "ui/buttons.h"
#include "ui/flyout.h"
#include "ui/name_list_bubble.h"
#include "ui/quill_view.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace zorvu {

namespace {

// The key `prepareDetailContents` writes, and the only one the other helpers here read.
const QString kDetailContentsKey = QStringLiteral("info_list");

} // namespace

// Always leaves a list under the key, so later readers never meet another type. A missing or
// non-list "infos" becomes an empty list, logged but not treated as a failure.
void prepareDetailContents(QJsonObject& record)
{
    const QJsonValue infos = record.value(QStringLiteral("infos"));
    if (infos.isArray()) {
        record.insert(kDetailContentsKey, infos);
    } else {
        ddErr(QStringLiteral("获取分享信息失败"), QStringLiteral("\"infos\" is not a list"));
        record.insert(kDetailContentsKey, QJsonArray());
    }
}

// A number passes when `jsonInteger` yields a value of 0 or more. Text must give back exactly the
// same digits: "12" passes, while "012", "+12" and " 12" fail the comparison and "-1" fails the
// sign test. Null, bool and other types fail.
bool isDetailCount(const QJsonValue& count)
{
    if (count.isDouble()) {
        const std::optional<qint64> n = jsonInteger(count);
        return n && *n >= 0;
    }
    if (!count.isString())
        return false;
    const QString text = count.toString();
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    return ok && n >= 0 && text == QString::number(n);
}

// An entry that is not an object reads as an empty object with type 0, so it matches only kind 0,
// with an empty name.
QStringList detailContentNames(const QJsonObject& record, int kind)
{
    QStringList names;
    for (const QJsonValue& entry : record.value(kDetailContentsKey).toArray()) {
        if (entry.toObject().value(QStringLiteral("type")).toInteger() == kind)
            names << shownServiceName(entry.toObject().value(QStringLiteral("name")).toString());
    }
    return names;
}

// Wraps the list back under "infos" as a variant map, the shape `installItemsOf` is given. When it
// yields nothing, the result is an empty list.
QList<CompressClass> detailInstallItems(const QJsonObject& record)
{
    const QVariantMap contents{{QStringLiteral("infos"), record.value(kDetailContentsKey).toArray().toVariantList()}};
    return installItemsOf(contents).value_or(QList<CompressClass>());
}

// A number is shown as an integer and anything else in its string form, so a text count shows as
// sent and a null count shows only the label. `hasInfo` follows the count's conversion to an
// integer: 3 or "3" give true, and 0, "0", "abc" or null give false.
DetailCountRow::Cell DetailCountRow::countCell(const QString& label, const QJsonValue& count, const QStringList& names)
{
    Cell cell;
    cell.text = label + (count.isDouble() ? QString::number(count.toInteger()) : count.toString());
    cell.hasInfo = count.toVariant().toLongLong() != 0;
    cell.names = names;
    return cell;
}

DetailCountRow::DetailCountRow(const QList<Cell>& cells, QWidget* bubbleOwner)
    : m_cells(cells), m_bubbleOwner(bubbleOwner)
{
    setObjectName(QStringLiteral("shareCounts"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(28);
    // `m_labels` and `m_buttons` get one entry per cell at the cell's index, with a null button
    // for a cell without info, so `label(i)` and `button(i)` match cell i.
    for (int i = 0; i < m_cells.size(); ++i) {
        auto* box = new QHBoxLayout;
        box->setSpacing(2);
        auto* label = new QLabel(m_cells.at(i).text);
        label->setTextFormat(Qt::PlainText);
        label->setFont(AppTheme::textFont(TextStyle::Body));
        box->addWidget(label);
        m_labels << label;
        QToolButton* button = nullptr;
        if (m_cells.at(i).hasInfo) {
            button = new IconButton(QStringLiteral("info"), 14);
            button->setCursor(Qt::PointingHandCursor);
            connect(button, &QToolButton::clicked, this, [this, i] { openBubble(i); });
            box->addWidget(button);
        }
        m_buttons << button;
        layout->addLayout(box);
    }
    layout->addStretch(1);
}

// Does nothing for an index out of range, a cell without an info button, or a destroyed owner. The
// earlier bubble is scheduled for deletion first, so one shows at a time. A cell with a note shows
// that text; otherwise it shows its names.
void DetailCountRow::openBubble(int cell)
{
    QToolButton* anchor = m_buttons.value(cell);
    if (!anchor || !m_bubbleOwner)
        return;
    if (m_bubble)
        m_bubble->deleteLater();
    QWidget* owner = m_bubbleOwner;
    const Cell& shown = m_cells.at(cell);
    m_bubble = shown.note.isEmpty()
                   ? openNameListBubble(owner, anchor, shown.names, QStringLiteral("countBubble"))
                   : openTextBubble(owner, anchor, shown.note, QStringLiteral("countBubble"));
}

Flyout* DetailCountRow::bubble() const
{
    return m_bubble;
}

DetailDescription::DetailDescription(DescriptionImages* images, QWidget* top, int startHeight, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    // Room at the right for the scroll bar.
    layout->setContentsMargins(0, 0, 12, 0);
    layout->setSpacing(12);
    if (top)
        layout->addWidget(top);
    // The viewer starts with the images' current text.
    m_box = makeDescriptionBox(images->shownText(), startHeight, &m_view);
    layout->addWidget(m_box);
    layout->addStretch(1);

    QuillView* view = m_view;
    // Each arrival reloads the whole delta from `shownText()`. The viewer is the connection's
    // context, so the connection ends with the viewer.
    connect(images, &DescriptionImages::imageArrived, view, [images, view] { view->setDeltaJson(images->shownText()); });
}

ShareDetailDialog::ShareDetailDialog(QWidget* owner, const ShareDetailFrame::Family& family,
                                     std::function<void(bool)> callback)
    : ContentDialog(owner), m_images(new DescriptionImages(this))
{
    // Fixed width, and any height up to the maximum.
    setPanelSize(kWidth, QSize(kWidth, QWIDGETSIZE_MAX));
    m_frame = new ShareDetailFrame(this, owner, family, std::move(callback));
    setContentWidget(m_frame);
}

void ShareDetailDialog::resizeEvent(QResizeEvent* event)
{
    ContentDialog::resizeEvent(event);
    // The overlay covers the window: its height is what the dialog may use.
    m_frame->setUsableHeight(height());
}

// Each `make*` keeps what it builds, so the accessors below return null until it has run.
DetailCountRow* ShareDetailDialog::makeCounts(const QList<DetailCountRow::Cell>& cells)
{
    m_counts = new DetailCountRow(cells, this);
    return m_counts;
}

DetailDescription* ShareDetailDialog::makeDescription(QWidget* top)
{
    m_description = new DetailDescription(m_images, top, kDescriptionStartHeight);
    return m_description;
}

QPushButton* ShareDetailDialog::makeInstallButton(const QString& text)
{
    m_install = new FilledButton(text);
    m_install->setObjectName(QStringLiteral("installShare"));
    connect(m_install, &QPushButton::clicked, this, [this] { install(); });
    return m_install;
}

QLabel* ShareDetailDialog::countLabel(int cell) const
{
    return m_counts ? m_counts->label(cell) : nullptr;
}

QToolButton* ShareDetailDialog::countButton(int cell) const
{
    return m_counts ? m_counts->button(cell) : nullptr;
}

void ShareDetailDialog::openCountBubble(int cell)
{
    if (m_counts)
        m_counts->openBubble(cell);
}

Flyout* ShareDetailDialog::bubble() const
{
    return m_counts ? m_counts->bubble() : nullptr;
}

QuillView* ShareDetailDialog::descriptionView() const
{
    return m_description ? m_description->view() : nullptr;
}

QWidget* ShareDetailDialog::descriptionBox() const
{
    return m_description ? m_description->box() : nullptr;
}

} // namespace zorvu
