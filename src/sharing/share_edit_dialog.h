#pragma once

#include "sharing/share_edit.h"
#include "sharing/share_form.h"
#include "sharing/share_requests.h"
#include "ui/content_dialog.h"

#include <QPointer>

#include <functional>

class QLabel;
class QStackedWidget;
class QTabBar;

namespace zorvu {

class ProgressDialog;
class ProgressRing;
class ShareImageUpload;

namespace share {

// The frame of the share edit dialogs: a ring until the share and what the family needs
// besides have loaded, then the author and update time, and two tabs, "修改图片与详情" with
// "修改资料" and the content tab with "修改配置". The content tab holds the update note and
// the backup choice; each button sends only its own request. The close cross is there from
// the start, so a load that hangs or fails never traps the user; without a share record
// both buttons stay disabled. The callback hears true once, after a save the service took,
// and never anything else.
class ShareEditDialog : public ContentDialog {
    Q_OBJECT
public:
    using Callback = std::function<void(bool)>;

    static constexpr int kWidth = 860;
    static constexpr int kMaxHeight = 940;

    bool isLoaded() const { return m_loaded; }
    bool hasRecord() const { return m_edit->hasRecord(); }

    ProgressRing* loadingRing() const { return m_ring; }
    QLabel* memberName() const { return m_member; }
    QLabel* updatedLine() const { return m_updated; }
    QTabBar* tabs() const { return m_tabs; }
    QPushButton* detailsButton() const { return m_detailsButton; }
    QPushButton* contentButton() const { return m_contentButton; }
    ProgressDialog* progress() const { return m_progress; }

protected:
    // `contentTab`: the content tab's title.
    ShareEditDialog(QWidget* owner, Callback callback, const QString& contentTab);

    // Where the subclass puts the sections of the details tab, above its button.
    QVBoxLayout* detailsSections() const { return m_detailsSections; }
    // The description section the subclass placed: filled when the record arrives.
    void setDescription(const DescriptionSection& description) { m_editParts = description; }
    // Places the family's backup choice on the content tab; its first answer ends loading
    // through backupsAnswered().
    void placeBackups(BackupChoice* backups);
    // Asks for the record; what follows comes through recordShown() and backupsAnswered().
    void loadRecord(const ShareEdit::InfoRequest& request, bool withShowcase);

    // The family's part of showing a record that arrived.
    virtual void recordShown(const QJsonObject& record) = 0;
    // The backups answered (taken or not): the family may load more, then finishLoading().
    virtual void backupsAnswered() { finishLoading(); }
    void finishLoading();

    // Whether a save may start: a record is there and no save runs.
    bool maySave() const;
    // The checks of "修改配置": the ids of the chosen backup's ticked items, or, after the
    // notice of the first failed check, nothing. On success the progress shows.
    std::optional<QList<qint64>> startContentSave();
    // The end of either save: see finishSave().
    void saved(const ShareCallResult& result, const QString& success);

    // The record's "id".
    qint64 recordId() const;

    ShareEdit* m_edit;
    ProgressDialog* m_progress = nullptr;
    QPointer<ShareImageUpload> m_run;

private:
    void infoLoaded();

    Callback m_callback;
    bool m_loaded = false;
    DescriptionSection m_editParts;
    BackupChoice* m_editBackups = nullptr;
    QStackedWidget* m_stages = nullptr;
    ProgressRing* m_ring = nullptr;
    QLabel* m_member = nullptr;
    QLabel* m_updated = nullptr;
    QTabBar* m_tabs = nullptr;
    QVBoxLayout* m_detailsSections = nullptr;
    QVBoxLayout* m_contentSections = nullptr;
    QPushButton* m_detailsButton = nullptr;
    QPushButton* m_contentButton = nullptr;
};

} // namespace share
} // namespace zorvu
