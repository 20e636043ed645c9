#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zorvu {

class IntNotifier;
class KnowAddonsPage;

// Section 2 of the family shells: the add-ons of the current client with a count, the
// folder buttons, a filter box and a refresh button over the table.
class LocalAddonsPage : public QWidget {
    Q_OBJECT
public:
    explicit LocalAddonsPage(QWidget* parent = nullptr);
    ~LocalAddonsPage() override;

    void _load();
    void _editParentAddonsNum(int count);

    int addonsNum() const { return m_addonsNum; }
    QString filterText() const { return m_filter; }
    QString clientPath() const { return m_clientPath; }
    KnowAddonsPage* table() const { return m_table; }
    QPushButton* countLabel() const { return m_count; }
    QLineEdit* filterBox() const { return m_filterBox; }
    QPushButton* openFolderButton() const { return m_openFolder; }
    QPushButton* openCacheButton() const { return m_openCache; }
    QPushButton* refreshButton() const { return m_refresh; }
    // Shown instead of the table while the current release has no client path.
    QWidget* noClientPathNotice() const { return m_noClientPath; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void setFilter(const QString& text);
    QWidget* _addonsNumValueNotifierBuilder();

    QString m_filter;
    QString m_clientPath;
    int m_addonsNum = 0;
    IntNotifier* m_addonsNumNotifier;
    QMetaObject::Connection _clientVersionTypeCounterListener;
    QPushButton* m_count = nullptr;
    QPushButton* m_openFolder = nullptr;
    QPushButton* m_openCache = nullptr;
    QLineEdit* m_filterBox = nullptr;
    QPushButton* m_refresh = nullptr;
    KnowAddonsPage* m_table = nullptr;
    QWidget* m_noClientPath = nullptr;
    QLabel* m_noClientPathHint = nullptr;
    bool m_hiddenSinceLoad = false;
};

} // namespace zorvu
