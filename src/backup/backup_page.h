#pragma once

#include "backup/upload_dialog.h"
#include "ui/progress_dialog.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace zorvu {

class BackupListPage;
class ProgressDialog;
class UploadDialog;

// The cloud backup section for a signed-in user: a title card with the current release and
// the start of a new backup, the list of backups, and a line of text from the service
// configuration. Release and family name are fixed at creation.
class BackupPage : public QWidget {
    Q_OBJECT
public:
    explicit BackupPage(QWidget* parent = nullptr);
    ~BackupPage() override;

    // Marks the cached list stale and builds the list anew, which fetches it again.
    void refreshList();
    // Builds the list anew from the cache (the hourly sign-in renewal).
    void rebuildList();
    // The start button's press; a press while one is checking or scanning is ignored.
    void startBackup();

    static QString releaseLabel(int clientVersionType);

    QLabel* titleLabel() const { return m_title; }
    QPushButton* startButton() const { return m_start; }
    QWidget* listBox() const { return m_box; }
    QLabel* bottomLabel() const { return m_bottom; }
    BackupListPage* listPage() const { return m_list; }
    UploadDialog* uploadDialog() const { return m_upload; }
    bool isStarting() const { return m_starting; }

private:
    void scanFailed(const QString& error);

    QLabel* m_title;
    QPushButton* m_start;
    QWidget* m_box;
    QVBoxLayout* m_boxLayout;
    QLabel* m_bottom;
    BackupListPage* m_list = nullptr;
    QPointer<ProgressDialog> m_progress;
    QPointer<UploadDialog> m_upload;
    bool m_starting = false;
};

} // namespace zorvu
