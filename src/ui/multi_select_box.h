#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QListWidget;
class QScrollArea;
class QToolButton;

namespace zorvu {

class TextBox;

// A searchable multi-select: a search field that narrows the options to the names holding
// the typed text (as filterSuggestions does), the matching options with a tick on the
// picked ones, and the picked options on one line above them (its height kept while none
// is picked, so a pick moves nothing), each with a button that removes it. An
// option is known by its position, so two options of one name are two options. When no
// option matches, a line says so. Names are plain text.
class MultiSelectBox : public QWidget {
    Q_OBJECT
public:
    explicit MultiSelectBox(QWidget* parent = nullptr);

    // The options and the picked ones (positions, in this order); the search is cleared.
    void setOptions(const QStringList& names, const QList<int>& picked = {});
    QStringList options() const { return m_names; }
    // Picked positions, in the order picked.
    QList<int> pickedOptions() const { return m_picked; }

    void setHint(const QString& hint);
    // What shows when no option matches; the control's own text until set.
    void setNoMatchText(const QString& text);
    QString noMatchText() const;

    // Picks or removes as the user would, with the signal.
    void pick(int index);
    void remove(int index);

    TextBox* searchBox() const { return m_search; }
    QListWidget* optionList() const { return m_list; }
    // The positions the search shows now, in option order.
    QList<int> shownOptions() const { return m_shown; }
    QLabel* noMatchLabel() const { return m_noMatch; }
    // One per picked option, in pickedOptions() order.
    QList<QLabel*> pickedLabels() const;
    QList<QToolButton*> removeButtons() const;
    // The line of picked options.
    QScrollArea* pickedLine() const { return m_chipScroll; }

signals:
    void optionPicked(int index);
    void optionRemoved(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Chip {
        int index = -1;
        QWidget* box = nullptr;
        QLabel* name = nullptr;
        QToolButton* remove = nullptr;
    };
    void refilter();
    void rebuildChips();
    void toggleRow(int row);

    QStringList m_names;
    QList<int> m_picked;
    QList<int> m_shown;
    TextBox* m_search;
    QWidget* m_chipArea;
    QScrollArea* m_chipScroll = nullptr;
    QHBoxLayout* m_chipLayout = nullptr;
    QList<Chip> m_chips;
    QListWidget* m_list;
    QLabel* m_noMatch;
};

} // namespace zorvu
