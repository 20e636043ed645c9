#pragma once

#include "ui/content_dialog.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace zorvu {

// Fetches the signed-in user's realm registration code and lets the user copy it. Only its
// two buttons close it.
class MemberAuthorizationCodeDialog : public ContentDialog {
    Q_OBJECT
public:
    explicit MemberAuthorizationCodeDialog(QWidget* owner);

    // Opens a dialog over the owner's window that deletes itself once closed.
    static MemberAuthorizationCodeDialog* showModal(QWidget* owner);

    // Opens the dialog and asks the service for a code.
    void start();

    // The code; empty while none has come (or the service gave none).
    QString code() const { return m_code; }
    // What the code line shows.
    QString shownText() const;
    QLabel* codeLabel() const { return m_codeLabel; }

    // A press on the code: copies it; the dialog stays.
    void copyCode();
    void cancel();
    void copyAndClose();

protected:
    void escapePressed() override {}
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Puts the code on the clipboard; false (with the notice) when there is none.
    bool copyToClipboard();
    void refresh();

    QString m_code;
    // The service answered without a code: the line says so, but there is nothing to copy.
    bool m_noCode = false;
    bool m_codePressed = false;
    QLabel* m_codeLabel;
};

// The free practice realm of the level-80 clients: what it offers, its logon address and
// the two steps of opening an account there.
class Test80ServerPage : public QWidget {
    Q_OBJECT
public:
    explicit Test80ServerPage(QWidget* parent = nullptr);

    // The introduction page on the documentation site.
    static QString introductionAddress();

    QPushButton* copyAddressButton() const { return m_copyAddress; }
    QPushButton* codeButton() const { return m_codeButton; }
    QPushButton* registrationButton() const { return m_registration; }
    QPushButton* introductionButton() const { return m_introduction; }
    // The service's extra line, or nullptr when the service configuration has none.
    QLabel* yellowLine() const { return m_yellow; }

    // "获取授权码".
    void requestCode();

private:
    QPushButton* m_copyAddress = nullptr;
    QPushButton* m_codeButton = nullptr;
    QPushButton* m_registration = nullptr;
    QPushButton* m_introduction = nullptr;
    QLabel* m_yellow = nullptr;
};

} // namespace zorvu
