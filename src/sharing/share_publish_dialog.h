#pragma once

#include "sharing/share_requests.h"
#include "ui/content_dialog.h"

#include <QPointer>

#include <functional>

namespace zorvu {

class ProgressDialog;
class ShareImageUpload;

namespace share {

// The frame of the share publish dialogs: the title with its close cross (which closes and
// does nothing else), the publish button at the bottom, and the progress a publish shows
// ("正在发布中.."). onSuccess hears true once, after a save the service took, and never
// anything else.
class SharePublishDialog : public ContentDialog {
    Q_OBJECT
public:
    using OnSuccess = std::function<void(bool)>;

    static constexpr int kWidth = 760;
    static constexpr int kMaxHeight = 940;

    // The publish button: checks, then uploads and saves; a failed check raises its notice
    // and changes nothing.
    virtual void publish() = 0;

    QPushButton* publishButton() const;
    ProgressDialog* progress() const { return m_progress; }

protected:
    SharePublishDialog(QWidget* owner, OnSuccess onSuccess, const QString& title, const QString& buttonText);

    // The save's answer: "发布成功" and the dialog closes, or it stays with the entries.
    void saved(const ShareCallResult& result);

    ProgressDialog* m_progress = nullptr;
    QPointer<ShareImageUpload> m_run;

private:
    OnSuccess m_onSuccess;
};

} // namespace share
} // namespace zorvu
