#pragma once

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QNetworkAccessManager;

namespace zorvu {
class HeaderCaptionButton;
class MenuFlyout;
class PictureFetch;
} // namespace zorvu

namespace zorvu::app {

// The title bar's user control. Signed out it offers the sign-in; signed in it shows the
// user's avatar and name and opens the user menu. It follows the login state by itself.
class UserButton : public QWidget {
    Q_OBJECT
public:
    explicit UserButton(QWidget* parent = nullptr);
    ~UserButton() override;

    bool isSignedIn() const { return m_signedIn; }
    HeaderCaptionButton* captionButton() const { return m_button; }
    // The flyout open right now (the sign-in menu or the user menu), if any.
    MenuFlyout* openMenu() const;
    // Null while signed out.
    QLabel* avatarLabel() const { return m_avatar; }
    QLabel* nameLabel() const { return m_name; }
    // True once the avatar picture has arrived and is shown.
    bool hasAvatar() const { return !m_avatarPicture.isNull() && m_avatarShown == m_avatarAddress; }

    // What the first-run showcase says beside this button.
    static QString showCaseText();

signals:
    // The button was pressed (its sign-in or user menu opens).
    void used();

private:
    void rebuild();
    void openSignInMenu();
    void openUserMenu();
    void openProfile();
    void loadAvatar(const QString& address);
    void cancelAvatar();
    void showAvatar();
    MenuFlyout* newMenu();

    QHBoxLayout* m_layout;
    QNetworkAccessManager* m_network = nullptr;
    QPointer<PictureFetch> m_avatarFetch;
    HeaderCaptionButton* m_button = nullptr;
    QLabel* m_avatar = nullptr;
    QLabel* m_name = nullptr;
    QPointer<MenuFlyout> m_menu;
    QString m_avatarAddress;   // the signed-in user's
    QString m_avatarShown;     // the address m_avatarPicture came from
    QPixmap m_avatarPicture;
    bool m_signedIn = false;
};

} // namespace zorvu::app
