/*
 * Edits the signed-in member's profile. The constructor posts to the info endpoint, and the reply
 * fills the name field, the homepage field and the picker. OK posts the typed values plus an
 * avatar field to the save endpoint. The two process-wide text controllers carry typed text from
 * one opening to the next, and every edit writes both the dialog's member and its controller. A
 * save runs save, then a background read of a new picture, then send; m_saving and the progress
 * window last through that whole path, and closeProgress ends it on every outcome.
 */
#include "app/login/member_set_info_dialog.h"

#include "core/account/login_state.h"
#include "core/background_work.h"
#include "core/l10n/l10n.h"
#include "core/log/log.h"
#include "core/log/notices.h"
#include "core/net/api_client.h"
#include "core/net/built_in.h"
#include "core/net/endpoints.h"
#include "core/net/envelopes.h"
#include "core/text/text_helpers.h"
#include "core/when_finished.h"
#include "ui/app_theme.h"
#include "ui/image_helpers.h"
#include "ui/info_bar.h"
#include "ui/progress_dialog.h"
#include "ui/text_box.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zorvu::app {

namespace {

constexpr auto kInfoPath = "api/afdian/member/info";
constexpr auto kSavePath = "api/afdian/member/set_info2";

// A plain-text label in the body font, so a translated caption is never read as markup.
QLabel* fieldLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(AppTheme::textFont(TextStyle::Body));
    return label;
}

// The avatar field of a picked file: the base64 of the small JPEG made from it; nullopt when
// the file cannot be read or made into one.
std::optional<QString> avatarField(const QString& path)
{
    QFile picked(path);
    if (!picked.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The compressor takes the raw file bytes and gives back the path of the JPEG it wrote, not
    // the bytes, so that file is opened and read again below.
    const std::optional<QString> jpeg =
        jpgImageCompress(picked.readAll(), MemberSetInfoDialog::kAvatarBytes, MemberSetInfoDialog::kAvatarWidth);
    if (!jpeg)
        return std::nullopt;
    QFile small(*jpeg);
    if (!small.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Base64 output is pure ASCII, so decoding it as Latin-1 keeps it exact.
    return QString::fromLatin1(small.readAll().toBase64());
}

} // namespace

// Function-local statics give one controller per process, made on first use. Homepage text typed
// at one opening is there at the next, while the name controller is cleared whenever the dialog
// finishes.
TextController& nameController()
{
    static TextController controller;
    return controller;
}

TextController& homepageUrlController()
{
    static TextController controller;
    return controller;
}

// The picker takes png, jpg and jpeg files; pickerChanged trims its list to a single picture.
MemberSetInfoDialog::MemberSetInfoDialog(QWidget* owner)
    : ContentDialog(owner),
      m_pickerController(new ImagePickerController({QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg")},
                                                   2, this))
{
    setObjectName(QStringLiteral("memberSetInfoDialog"));
    const S& s = S::current();
    const auto& user = tokenUserNotifier().user();
    // The title ends with the member id in parentheses, or with empty parentheses when nobody is
    // signed in.
    setTitle(s.EditInformation() + QStringLiteral(" - ") + s.UserId() + u'('
             + (user ? QString::number(user->memberId) : QString()) + u')');

    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    layout->addWidget(fieldLabel(s.UserNickname()));
    m_nameField = new TextBox;
    m_nameField->setObjectName(QStringLiteral("nameField"));
    // The field and m_name start from the controller, which holds what an earlier opening left
    // behind, until load's reply replaces both.
    m_nameField->setText(nameController().text);
    m_name = nameController().text;
    connect(m_nameField, &TextBox::textChanged, this, [this](const QString& text) {
        m_name = text;
        nameController().text = text;
    });
    layout->addWidget(m_nameField);

    layout->addSpacing(8);
    layout->addWidget(fieldLabel(s.UpdateUserAv()));
    layout->addWidget(new ImagePicker(m_pickerController));
    connect(m_pickerController, &ImagePickerController::changed, this, &MemberSetInfoDialog::pickerChanged);

    layout->addSpacing(8);
    layout->addWidget(fieldLabel(s.HOMEPAGE_URL()));
    m_homepageField = new TextBox;
    m_homepageField->setObjectName(QStringLiteral("homepageField"));
    m_homepageField->setText(homepageUrlController().text);
    m_homepageUrl = homepageUrlController().text;
    connect(m_homepageField, &TextBox::textChanged, this, [this](const QString& text) {
        m_homepageUrl = text;
        homepageUrlController().text = text;
    });
    layout->addWidget(m_homepageField);
    setContentWidget(content);

    setCloseButtonText(s.Cancel());
    setPrimaryButtonText(s.OK());
    styleFilledButton(button(Result::Close), AppTheme::toolkitAccent(QStringLiteral("Red")).normal);
    styleFilledButton(button(Result::Primary), AppTheme::toolkitAccent(QStringLiteral("Teal")).normal);
    setPanelSize(460, QSize(520, 720));
    // OK checks the name and waits for the service before the dialog ends.
    setClosesOnButton(false);
    // Only OK goes through save, which calls done itself on success; any other button ends the
    // dialog at once.
    connect(this, &ContentDialog::buttonClicked, this, [this](Result which) {
        if (which == Result::Primary)
            save();
        else
            done(which);
    });
    // Whenever the dialog ends, whether by OK, Cancel or otherwise, the typed name is dropped from
    // member, controller and field; the homepage text stays in its controller.
    connect(this, &ContentDialog::finished, this, [this] {
        m_name.clear();
        nameController().text.clear();
        m_nameField->clear();
    });
    // load is asynchronous. Until its reply arrives the fields show the controllers' text, and a
    // successful HTTP reply then overwrites them, together with anything typed in the meantime.
    load();
}

MemberSetInfoDialog::~MemberSetInfoDialog()
{
    // The progress belongs to the window: it must not outlive the save it stands for.
    closeProgress();
}

MemberSetInfoDialog* MemberSetInfoDialog::showFor(QWidget* owner)
{
    // WA_DeleteOnClose makes the returned pointer valid only until the dialog closes.
    auto* dialog = new MemberSetInfoDialog(owner);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

void MemberSetInfoDialog::load()
{
    getApiDio().post(QString::fromLatin1(kInfoPath), RequestBody(), this, [this](const HttpResult& result) {
        // Both values are cleared before parsing, so a reply without a name key leaves the fields
        // empty instead of showing older text.
        m_name.clear();
        m_homepageUrl.clear();
        if (!result.ok()) {
            // The client has shown the failure; the fields and the picker stay empty.
            emit loaded();
            return;
        }
        qDebug().noquote() << result.text();
        QString error;
        const auto json = parseJsonObject(result.body, &error);
        const auto model = json ? HttpMapModel::fromJson(*json, &error) : std::nullopt;
        if (!model) {
            ddErr(QString(), error);
        } else if (model->content.contains(QLatin1String("name"))) {
            const QJsonObject& content = model->content;
            m_name = content.value(QLatin1String("name")).toString();
            m_homepageUrl = content.value(QLatin1String("homepage_url")).toString();
            const QJsonValue avatar = content.value(QLatin1String("avatar"));
            // A non-text avatar is logged and leaves m_avatar as it was, so the default address is
            // used when it is still empty.
            if (avatar.isString())
                m_avatar = avatar.toString();
            else
                ddErr(QString(), QStringLiteral("avatar is not a text"));
        }
        if (m_avatar.isEmpty())
            m_avatar = builtIn::defaultAvatarAddress();

        // The address is copied into the callback so that the picture added is the one asked for.
        // Both leading fields of the entry hold the address; save treats a picked picture whose
        // name equals m_avatar as unchanged and does not upload it.
        const QString address = m_avatar;
        saveTmpImageByUrl(address, this, [this, address](const QString& path) {
            m_pickerController->add({PickerImage{address, address, QStringLiteral("jpg"), path}});
        });

        // The controllers get the loaded values, so a later opening starts from them.
        nameController().text = m_name;
        homepageUrlController().text = m_homepageUrl;
        {
            // The fields show what was loaded; their change handlers would write it back.
            const QSignalBlocker blockName(m_nameField);
            const QSignalBlocker blockHomepage(m_homepageField);
            m_nameField->setText(m_name);
            m_homepageField->setText(m_homepageUrl);
        }
        emit loaded();
    });
}

void MemberSetInfoDialog::pickerChanged()
{
    const QList<PickerImage> images = m_pickerController->images();
    // An emptied picker means no new avatar, and save then sends an empty avatar field.
    if (images.isEmpty()) {
        m_pickedImage.reset();
        return;
    }
    // The picker ends with the newest picture alone.
    m_pickedImage = images.last();
    m_pickerController->reset({*m_pickedImage});
}

void MemberSetInfoDialog::save()
{
    // m_saving blocks a second OK while the progress window is up; closeProgress clears it.
    if (m_saving)
        return;
    // The limit counts graphemes, so an emoji counts as one: a 10-grapheme name passes, while an
    // 11-grapheme one raises the error alert and sends nothing.
    if (graphemeCount(m_name) > kMaxNameLength) {
        errAlert().add(QStringLiteral("昵称最大的长度是10"));
        return;
    }
    m_saving = true;
    // The progress is parented to the owner window, not to the dialog. m_progress is a QPointer,
    // so closeProgress finds it null if the window has already deleted it.
    m_progress = new ProgressDialog(parentWidget());
    m_progress->setText(QStringLiteral("上传中.."));
    m_progress->open();

    // The avatar field goes out empty in three cases: no picture is picked, the picked one is the
    // loaded avatar, or it has no local file.
    const bool unchanged = !m_pickedImage || m_pickedImage->name == m_avatar || m_pickedImage->path.isEmpty();
    if (unchanged) {
        send(QString());
        return;
    }
    // Decoding a large photo takes a moment: not on the interface thread.
    const QString path = m_pickedImage->path;
    // The worker gets only a copy of the path; the result comes back with this dialog as the
    // context.
    whenFinished(runInBackground([path] { return avatarField(path); }), this,
                 [this, path](const std::optional<QString>& avatar) {
        if (!avatar) {
            ddErr(QStringLiteral("头像图片读取失败"), path);
            saveFailed(QStringLiteral("头像图片读取失败"));
            return;
        }
        send(*avatar);
    });
}

void MemberSetInfoDialog::send(const QString& avatar)
{
    // All three fields are sent every time, the avatar one empty when the picture is unchanged.
    const RequestBody body = RequestBody::form({
        {QStringLiteral("name"), m_name},
        {QStringLiteral("homepage_url"), m_homepageUrl},
        {QStringLiteral("avatar"), avatar},
    });
    getApiDio().post(QString::fromLatin1(kSavePath), body, this, [this](const HttpResult& result) {
        // The progress closes before any outcome is read, so every path below leaves the dialog
        // ready for another OK.
        closeProgress();
        if (!result.ok())
            return; // shown by the client; the typed values stay for another try
        QString error;
        const auto json = parseJsonObject(result.body, &error);
        const auto model = json ? HttpStringModel::fromJson(*json, &error) : std::nullopt;
        if (!model) {
            // Nobody knows whether it was saved: keep the values rather than lose them.
            ddErr(QString(), error);
            saveFailed(QStringLiteral("保存失败"));
            return;
        }
        // A reply that parses but carries another code shows the service's own message and keeps
        // the dialog open.
        if (model->code != 200) {
            saveFailed(model->msg);
            return;
        }
        // notify renews the login so that its listeners pick up the saved profile.
        tokenUserNotifier().notify();
        m_name.clear();
        done(Result::Primary);
    });
}

void MemberSetInfoDialog::closeProgress()
{
    // m_saving is cleared even when no progress exists, as in the destructor before any save.
    m_saving = false;
    if (m_progress) {
        m_progress->dismiss();
        // The progress is deleted now rather than with the owner window, which may outlive many
        // saves.
        m_progress->deleteLater();
    }
}

void MemberSetInfoDialog::saveFailed(const QString& message)
{
    closeProgress();
    InfoBarOptions options;
    options.title = message;
    options.severity = InfoBarSeverity::Error;
    options.closable = true;
    // Shown over the owner window when there is one, otherwise over the dialog.
    displayInfoBar(parentWidget() ? parentWidget() : this, options, InfoBarPlacement::WindowTopCenter);
}

} // namespace zorvu::app
