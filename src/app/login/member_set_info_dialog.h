#pragma once

#include "ui/content_dialog.h"
#include "ui/image_picker.h"

#include <QPointer>
#include <optional>

namespace zorvu {
class ProgressDialog;
class TextBox;
}

namespace zorvu::app {

// The text behind a profile field; it outlives every opening of the dialog.
struct TextController {
    QString text;
};
TextController& nameController();
TextController& homepageUrlController();

// The signed-in user's profile: display name, avatar and homepage, loaded from the service
// and sent back; a saved profile renews the login so the title bar follows.
class MemberSetInfoDialog : public ContentDialog {
    Q_OBJECT
public:
    explicit MemberSetInfoDialog(QWidget* owner);
    ~MemberSetInfoDialog() override;

    // Opens over owner's window and deletes itself once closed.
    static MemberSetInfoDialog* showFor(QWidget* owner);

    static constexpr int kMaxNameLength = 10;
    // The avatar's limits: JPEG of at most this many bytes, this wide.
    static constexpr qint64 kAvatarBytes = 50000;
    static constexpr int kAvatarWidth = 100;

    QString name() const { return m_name; }
    QString homepageUrl() const { return m_homepageUrl; }
    QString avatar() const { return m_avatar; }
    const std::optional<PickerImage>& pickedImage() const { return m_pickedImage; }
    ImagePickerController* pickerController() const { return m_pickerController; }
    TextBox* nameField() const { return m_nameField; }
    TextBox* homepageField() const { return m_homepageField; }
    bool isSaving() const { return m_saving; }

    // What OK does.
    void save();

signals:
    // The profile reply has been read (or failed); the picture may still be on its way.
    void loaded();

private:
    void load();
    void pickerChanged();
    void send(const QString& avatar);
    void saveFailed(const QString& message);
    void closeProgress();

    QString m_name;
    QString m_homepageUrl;
    QString m_avatar;
    std::optional<PickerImage> m_pickedImage;
    ImagePickerController* m_pickerController;
    TextBox* m_nameField;
    TextBox* m_homepageField;
    QPointer<ProgressDialog> m_progress;
    bool m_saving = false;
};

} // namespace zorvu::app
