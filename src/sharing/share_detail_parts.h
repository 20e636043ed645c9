#pragma once

// Pieces the configuration and add-on detail dialogs build alike: the count cells with
// their bubbles, the description column that follows its pictures as they arrive, and the
// content entries of a record with the install items made of them.

#include "core/archive/archive_jobs.h"
#include "sharing/share_detail_frame.h"
#include "ui/content_dialog.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;

namespace zorvu {

class DescriptionImages;
class Flyout;
class QuillView;

// Sets the record's "info_list" to its "infos" when that is a list, else (logged) to an
// empty list.
void prepareDetailContents(QJsonObject& record);
// The "name" of every "info_list" entry of `kind`, in list order.
QStringList detailContentNames(const QJsonObject& record, int kind);
// Whether a count of a detail record ("addons_num" and the like) can be shown: a whole
// number of 0 or more, sent as a number or as its digits.
bool isDetailCount(const QJsonValue& count);
// One install item per "info_list" entry, in order.
QList<CompressClass> detailInstallItems(const QJsonObject& record);

// A row of count cells, "label: count", each with an info button when it has something to
// list; the button opens a bubble with the cell's names (or its one text) to its right.
// One bubble at a time.
class DetailCountRow : public QWidget {
    Q_OBJECT
public:
    struct Cell {
        QString text;        // as shown, count included
        bool hasInfo = false;
        QStringList names;   // what the bubble lists
        QString note;        // a fixed text instead of names, when not empty
    };
    // "label" and the count as the service sent it (a number or a text); info when it is
    // not 0.
    static Cell countCell(const QString& label, const QJsonValue& count, const QStringList& names = {});

    // Bubbles belong to `bubbleOwner` (the dialog), so they may spread beyond the row.
    DetailCountRow(const QList<Cell>& cells, QWidget* bubbleOwner);

    QLabel* label(int cell) const { return m_labels.value(cell); }
    // Null for a cell without info.
    QToolButton* button(int cell) const { return m_buttons.value(cell); }
    void openBubble(int cell);
    // Entries of the bubble are QLabels named "countBubbleEntry".
    Flyout* bubble() const;

private:
    QList<Cell> m_cells;
    QPointer<QWidget> m_bubbleOwner;
    QList<QLabel*> m_labels;
    QList<QToolButton*> m_buttons;
    QPointer<Flyout> m_bubble;
};

// The description tab's column: `top` (may be null) above the description viewer, whose
// box starts `startHeight` high and then follows the content's height plus 40. Each picture
// that arrives shows in place; the rest stay the placeholder.
class DetailDescription : public QWidget {
    Q_OBJECT
public:
    DetailDescription(DescriptionImages* images, QWidget* top, int startHeight, QWidget* parent = nullptr);

    QuillView* view() const { return m_view; }
    QWidget* box() const { return m_box; }

private:
    QWidget* m_box = nullptr;
    QuillView* m_view = nullptr;
};

// The detail dialog of one share on a ShareDetailFrame: the family fills in the count row,
// the description and the install button when the record has loaded.
class ShareDetailDialog : public ContentDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 1000;
    static constexpr int kDescriptionStartHeight = 600;

    ShareDetailFrame* frame() const { return m_frame; }
    bool isLoaded() const { return m_frame->isLoaded(); }

    // The count cells; the info button is null when the cell has nothing to list.
    QLabel* countLabel(int cell) const;
    QToolButton* countButton(int cell) const;
    void openCountBubble(int cell);
    Flyout* bubble() const;

    QuillView* descriptionView() const;
    QWidget* descriptionBox() const;
    QPushButton* installButton() const { return m_install; }
    // The install dialog of the family over this one.
    virtual void install() = 0;

protected:
    ShareDetailDialog(QWidget* owner, const ShareDetailFrame::Family& family, std::function<void(bool)> callback);

    DetailCountRow* makeCounts(const QList<DetailCountRow::Cell>& cells);
    DetailDescription* makeDescription(QWidget* top);
    // The install button at the end of the bar; a click runs install().
    QPushButton* makeInstallButton(const QString& text);

    void resizeEvent(QResizeEvent* event) override;

    ShareDetailFrame* m_frame;
    DescriptionImages* m_images;

private:
    DetailCountRow* m_counts = nullptr;
    DetailDescription* m_description = nullptr;
    QPushButton* m_install = nullptr;
};

} // namespace zorvu
