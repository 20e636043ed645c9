#pragma once

#include <QPointer>
#include <QWidget>

namespace zorvu {

class BackupPage;

// The cloud backup section of the family shells: the sign-in placeholder while signed out,
// the backup page while signed in. A notification that keeps the user signed in (the
// hourly renewal) keeps the page and its open dialogs and only reloads the list.
class BackupNavPage : public QWidget {
    Q_OBJECT
public:
    explicit BackupNavPage(QWidget* parent = nullptr);

    QWidget* current() const { return m_current; }
    BackupPage* backupPage() const;

private:
    void follow();

    QPointer<QWidget> m_current;
    bool m_signedIn = false;
};

} // namespace zorvu
