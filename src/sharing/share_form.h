#pragma once

#include "core/net/storage_calls.h"
#include "sharing/share_requests.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QRadioButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

namespace zorvu {

class ComboBox;
class ContentDialog;
class ProgressDialog;
class ProgressRing;
class ShareEdit;
class ShareImageUpload;
class ImagePickerController;
class PictureGrid;
class QuillEdit;

namespace share {

class AddDialogTabBar;

// The pieces the share publish and edit dialogs are built from, so both read and behave alike.

QLabel* formHeading(const QString& text);
// A wrapped line in the secondary text colour.
QLabel* formNote(const QString& text);

// What an edit dialog shows while it loads: a stack whose first page holds the ring
// (`ring`); the dialog adds its main page after it.
QStackedWidget* editLoadingStages(ProgressRing** ring);
// An edit dialog's author line: `prefix`, the author's name (plain text) and, after a gap,
// the update time, both filled when the record arrives.
QHBoxLayout* editAuthorLine(const QString& prefix, QLabel** member, QLabel** updated);

// "发布规范" and its rules, one line each.
void addShareRules(QVBoxLayout* layout, const QStringList& rules);
// The rules of configuration shares.
QStringList configurationShareRules();

// The scrolling body of a publish dialog: it asks for the height of all it holds, so the
// dialog grows to the window's height before it starts to scroll. Takes `body`.
QScrollArea* scrollingFormBody(QWidget* body, const QString& objectName);

// "展示图片": the count line, kept in step with the pictures, and the grid over them.
struct ShowcaseSection {
    ImagePickerController* pictures = nullptr;
    PictureGrid* grid = nullptr;
    QLabel* count = nullptr;
};
ShowcaseSection addShowcaseSection(QVBoxLayout* layout, QObject* owner);

// "配置介绍" (or `heading`): the title box and the description editor.
struct DescriptionSection {
    QLineEdit* title = nullptr;
    QuillEdit* editor = nullptr;
};
DescriptionSection addDescriptionSection(QVBoxLayout* layout, int editorHeight,
                                         const QString& heading = QStringLiteral("配置介绍"),
                                         const QString& titleHint = QStringLiteral("请输入分享标题"));

// An edit dialog's editor takes the loaded description once: pictures still on their way
// show as loading and are read again in place when they come, so nothing typed meanwhile
// is lost. Starts the downloads.
void showEditDescription(ShareEdit* edit, QuillEdit* editor);

// The private (1) and public (2) choices, added to `row` and followed by a stretch; onType
// hears the type of the one switched on.
struct ShareTypeRadios {
    QRadioButton* privateButton = nullptr;
    QRadioButton* publicButton = nullptr;
};
ShareTypeRadios addShareTypeRadios(QHBoxLayout* row, QObject* context, std::function<void(int)> onType);

// Why the ticks of a backup cannot be shared (none chosen, nothing ticked), or empty.
QString contentProblem(const BackupRow& row, const QList<qint64>& ticked);

// Whether the service took a save. A failure is shown here when nothing else showed it.
bool saveTaken(const ShareCallResult& result);

// One press of a button that uploads a share's description images and saves (none while
// `progress` shows, as a run is under way then): the images
// of `editor`'s document are collected first (the upload names them in order), then
// `check` runs; its notice shows and nothing starts, or the progress opens and `start`
// gets the new run, kept in `run` (the one before is let go).
void pressImageSave(QPointer<ShareImageUpload>& run, QuillEdit* editor, bool keepStored, QObject* parent,
                    const std::function<QString()>& check, ProgressDialog* progress,
                    const std::function<void(ShareImageUpload*)>& start);

// The end of a save of a publish or edit dialog: the progress closes; when the service
// took it, the callback hears true (once: it is taken), the dialog closes and `success`
// shows. Otherwise the dialog stays with its entries.
void finishSave(ContentDialog* dialog, ProgressDialog* progress, std::function<void(bool)>& callback,
                const ShareCallResult& result, const QString& success);

// The signed-in user's cloud backups of the current client version type in a drop-down, and
// the content picker of the one chosen. The list loads once; one whose request failed is
// asked for again when the drop-down is next clicked, and opens when it arrives if
// mayOpenList() allows. The owner places box() and contentSection(); each share family
// brings its own picker.
class BackupChoice : public QObject {
    Q_OBJECT
public:
    BackupChoice(QObject* owner, std::function<bool()> mayOpenList);

    ComboBox* box() const { return m_box; }
    // "分享内容" and the picker; hidden until a backup is chosen.
    QWidget* contentSection() const { return m_contentSection; }

    void load();
    bool isLoaded() const { return m_loaded; }
    int backupId() const { return m_backupId; }
    // The chosen backup with its ticks, or null.
    BackupRow chosenRow() const;
    // The tick-all flags the rows are readied with (all three unless set before loading).
    void setTickAllFlags(const QStringList& flags) { m_tickAllFlags = flags; }

signals:
    // Every answer to load(), taken or failed.
    void answered();

protected:
    // Shows the picker for `row`, just chosen; `another`: it is not the backup chosen
    // before. A picker made here goes into `layout`.
    virtual void showPicker(const BackupRow& row, bool another, QVBoxLayout* layout) = 0;

private:
    void loaded(const BackupListResult& result);
    bool fill(const BackupRows& rows);
    void choose(int index);

    std::function<bool()> m_mayOpenList;
    bool m_loaded = false;
    bool m_loading = false;
    bool m_openWhenLoaded = false;
    QStringList m_tickAllFlags;
    BackupRows m_rows;   // the service's order
    QHash<int, BackupRow> m_rowsById;
    int m_backupId = 0;

    ComboBox* m_box = nullptr;
    QWidget* m_contentSection = nullptr;
    QVBoxLayout* m_contentLayout = nullptr;
};

// The backup choice of configuration shares: the four-tab picker and one character.
class ConfigBackupChoice : public BackupChoice {
    Q_OBJECT
public:
    using BackupChoice::BackupChoice;

    // nullptr until a backup is chosen.
    AddDialogTabBar* picker() const { return m_picker; }
    int characterId() const { return m_characterId; }

protected:
    void showPicker(const BackupRow& row, bool another, QVBoxLayout* layout) override;

private:
    AddDialogTabBar* m_picker = nullptr;
    int m_characterId = 0;
};

// What a share dialog built from these pieces holds of them, and shows to its tests.
class ShareFormParts {
public:
    int shareType() const { return m_shareType; }
    QRadioButton* privateButton() const { return m_types.privateButton; }
    QRadioButton* publicButton() const { return m_types.publicButton; }
    ImagePickerController* pictures() const { return m_showcase.pictures; }
    PictureGrid* pictureGrid() const { return m_showcase.grid; }
    QLabel* countLine() const { return m_showcase.count; }
    QLineEdit* titleEdit() const { return m_description.title; }
    QuillEdit* editor() const { return m_description.editor; }
    ComboBox* backupBox() const { return m_backups->box(); }
    // nullptr until a backup is chosen.
    AddDialogTabBar* contentPicker() const { return m_backups->picker(); }
    int chosenBackupId() const { return m_backups->backupId(); }
    int characterId() const { return m_backups->characterId(); }

protected:
    // Why the pictures and title cannot be sent, or empty.
    QString detailsProblem() const;

    int m_shareType = 1;
    ShareTypeRadios m_types;
    ShowcaseSection m_showcase;
    DescriptionSection m_description;
    ConfigBackupChoice* m_backups = nullptr;
};

} // namespace share
} // namespace zorvu
