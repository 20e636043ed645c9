#pragma once

#include <QLabel>
#include <QVariant>
#include <optional>

namespace zorvu {

// A member's display name. With a homepage it is pink and opens the homepage in the
// browser on a click; without one it is plain white and ignores clicks.
class MemberName : public QLabel {
    Q_OBJECT
public:
    // name and homepageUrl may be null (QVariant()); a missing font size means 14.
    MemberName(const QVariant& name, const QVariant& homepageUrl, std::optional<qreal> fontSize = std::nullopt,
               QWidget* parent = nullptr);

    bool hasHomepage() const { return !m_homepage.isEmpty(); }
    QString homepageUrl() const { return m_homepage; }
    qreal fontSize() const { return m_fontSize; }

    static const QColor kLinkColor;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_homepage;
    qreal m_fontSize;
};

} // namespace zorvu
