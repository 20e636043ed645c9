#pragma once

#include "ui/content_dialog.h"

#include <QSharedPointer>
#include <functional>

class QLabel;
class QPushButton;

namespace zorvu {

class ProgressBar;
class YellowDownload;

// Downloads one resource with the built-in downloader into a folder of the user's choice,
// showing size, progress, time and speed; offers the browser instead, or giving up.
// The download itself outlives the dialog: closing it only stops the download through
// the give-up button.
class YellowAlertDialog : public ContentDialog {
    Q_OBJECT
public:
    using Callback = std::function<void(bool)>;

    // The callback hears false once, when the user gives up with the stop button.
    YellowAlertDialog(QWidget* owner, Callback callback, const QString& address, const QString& name);
    ~YellowAlertDialog() override;

    // Opens a new dialog over owner's window; it deletes itself once closed.
    static YellowAlertDialog* showFor(QWidget* owner, Callback callback, const QString& address,
                                      const QString& name);

    YellowDownload* download() const { return m_download.data(); }
    QLabel* titleLabel() const { return m_title; }
    QLabel* folderLabel() const { return m_folderLabel; }
    QLabel* statusLabel() const { return m_status; }
    ProgressBar* progressBar() const { return m_bar; }
    QPushButton* folderButton() const { return m_folderButton; }
    QPushButton* browserButton() const;
    QPushButton* stopButton() const;
    QPushButton* startButton() const;

    // The three actions, as their buttons run them.
    void rangeDownload();
    void stopAndClose();
    void folderAction();

    static constexpr int kWidth = 600;

protected:
    void escapePressed() override;

private:
    void refresh();

    Callback m_callback;
    QString m_address;
    QString m_name;
    QSharedPointer<YellowDownload> m_download;
    QLabel* m_title;
    QLabel* m_folderLabel;
    QLabel* m_status;
    ProgressBar* m_bar;
    QPushButton* m_folderButton;
};

} // namespace zorvu
