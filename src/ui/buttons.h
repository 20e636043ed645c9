#pragma once

#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

class QLabel;

namespace zorvu {

// A push button filled with the accent colour: the one main action of its area.
class FilledButton : public QPushButton {
    Q_OBJECT
public:
    explicit FilledButton(const QString& text = {}, QWidget* parent = nullptr);
};

// A borderless button that shows one glyph of the icon set.
class IconButton : public QToolButton {
    Q_OBJECT
public:
    explicit IconButton(const QString& glyph, int iconSize = 20, QWidget* parent = nullptr);
    QString glyph() const { return m_glyph; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void refreshIcon();
    QString m_glyph;
};

// A button that stays pressed in (accent-filled) while on; a click flips it.
class ToggleButton : public QPushButton {
    Q_OBJECT
public:
    explicit ToggleButton(const QString& text = {}, QWidget* parent = nullptr);
};

// The kit's radio button, drawn like CheckBox: the style's small dark circle is hard to see
// on the dark theme.
class RadioButton : public QRadioButton {
    Q_OBJECT
public:
    explicit RadioButton(const QString& text = {}, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

// A radio button whose owner decides: a click on an off button asks for it through
// chosen() and changes nothing by itself; a click on an on button does nothing. The owner
// shows the choice with setChecked().
class ChoiceRadioButton : public RadioButton {
    Q_OBJECT
public:
    explicit ChoiceRadioButton(const QString& text = {}, QWidget* parent = nullptr);

signals:
    void chosen();

protected:
    void nextCheckState() override;
};

// A small label above a control, as forms name their fields; `control` is reparented.
QWidget* withHeader(const QString& header, QWidget* control);
// The header label of a control placed by withHeader (nullptr otherwise).
QLabel* headerOf(QWidget* control);

} // namespace zorvu
