/*
 * A dialog that drives one YellowDownload: the user can pick the target folder, start the built-in
 * download, open the address in the browser instead, or give up. The dialog holds the download
 * through a shared pointer whose deleter is deleteLater. It shares that pointer with the
 * download's keep-alive when the download starts, so the download can run to its end after the
 * dialog is gone. Every changed signal from the download runs refresh, which rewrites the folder
 * line, status, progress bar and button states from the download's state. The button handlers only
 * call into the download or close the dialog, and only stopAndClose closes it.
 */
#include "customize/yellow_alert_dialog.h"

#include "core/files/files.h"
#include "core/log/log.h"
#include "customize/yellow_download.h"
#include "customize/pixel_font.h"
#include "ui/app_theme.h"
#include "ui/file_pickers.h"
#include "ui/icons.h"
#include "ui/plain_text.h"
#include "ui/progress_bar.h"
#include "ui/web_link.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace zorvu {

namespace {

// Horizontal margin on each side of the body. The panel is kWidth plus twice this: 600 + 48 = 648
// pixels wide.
constexpr int kBodyMargin = 24;
constexpr int kContentHeight = 240;
constexpr int kBarWidth = 590;
const QString kNoFolder = QStringLiteral("- 路径未设置 -");
const QString kChangeFolder = QStringLiteral("修改下载文件夹");
const QString kOpenFolder = QStringLiteral("打开文件夹");
const QColor kBlueGrey(0x60, 0x7D, 0x8B);
const QColor kDisabledFill(0x5A, 0x5A, 0x5A);

// One line of outside text cut with an ellipsis where it does not fit; the whole text in
// the tooltip.
class ElidedLabel : public QLabel {
public:
    // The Ignored width policy lets the layout shrink the label below its text width; the text is
    // then elided to whatever width the label gets.
    explicit ElidedLabel(Qt::TextElideMode mode) : m_mode(mode)
    {
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    void setFullText(const QString& text)
    {
        m_full = text;
        setToolTip(plainToolTip(text));
        elide();
    }
    // Zero minimum width, so a long folder path never forces the dialog to grow wider.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
    QSize sizeHint() const override
    {
        // The preferred width is the full text plus 2 pixels of slack.
        return {fontMetrics().horizontalAdvance(m_full) + 2, QLabel::sizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        elide();
    }

private:
    // Recomputes the shown text from the full text at the current width, so every resize elides
    // again. The clamp keeps a negative width away from elidedText.
    void elide() { setText(fontMetrics().elidedText(m_full, m_mode, std::max(0, width()))); }

    QString m_full;
    Qt::TextElideMode m_mode;
};

// Hover shows the fill 12% lighter and pressed shows it 12% darker (factor 112). A disabled button
// uses a fixed grey fill with the theme's disabled text colour.
void styleActionButton(QPushButton* button, const QColor& fill)
{
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: #ffffff; border: none; "
                                         "border-radius: 4px; padding: 5px 12px; min-height: 20px; }"
                                         "QPushButton:hover { background-color: %2; }"
                                         "QPushButton:pressed { background-color: %3; }"
                                         "QPushButton:disabled { background-color: %4; color: %5; }")
                              .arg(fill.name(), fill.lighter(112).name(), fill.darker(112).name(),
                                   kDisabledFill.name(), AppTheme::disabledTextColor().name()));
}

} // namespace

YellowAlertDialog::YellowAlertDialog(QWidget* owner, Callback callback, const QString& address, const QString& name)
    : ContentDialog(owner),
      m_callback(std::move(callback)),
      m_address(address),
      m_name(name),
      // Handed to the library's callback at the start, so a running download outlives the
      // dialog; deleteLater because its last event may arrive inside its own handler.
      m_download(new YellowDownload(address), &QObject::deleteLater),
      m_title(new ElidedLabel(Qt::ElideRight)),
      m_folderLabel(new ElidedLabel(Qt::ElideMiddle)),
      m_status(new QLabel),
      m_bar(new ProgressBar),
      m_folderButton(new QPushButton)
{
    setObjectName(QStringLiteral("yellowAlertDialog"));
    setPanelSize(kWidth + 2 * kBodyMargin, QSize(kWidth + 2 * kBodyMargin, QWIDGETSIZE_MAX));

    auto* content = new QWidget;
    content->setMinimumHeight(kContentHeight);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_title->setObjectName(QStringLiteral("yellowDialogTitle"));
    m_title->setFont(pixelFont(16));
    QPalette white = m_title->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    m_title->setPalette(white);
    // m_title is declared as a QLabel but was built as an ElidedLabel in the initialiser list, and
    // this cast relies on that.
    static_cast<ElidedLabel*>(m_title)->setFullText(name);
    layout->addWidget(m_title);
    layout->addSpacing(24);

    auto* folderRow = new QHBoxLayout;
    folderRow->setSpacing(8);
    auto* folderIcon = new QLabel;
    folderIcon->setPixmap(icons::pixmap(QStringLiteral("folder"), 18, AppTheme::textColor(), devicePixelRatioF()));
    folderRow->addWidget(folderIcon);
    m_folderLabel->setObjectName(QStringLiteral("yellowFolder"));
    m_folderLabel->setFont(pixelFont(14));
    folderRow->addWidget(m_folderLabel, 1);
    m_folderButton->setObjectName(QStringLiteral("yellowFolderButton"));
    m_folderButton->setIcon(icons::icon(QStringLiteral("folder_open"), AppTheme::textColor()));
    folderRow->addWidget(m_folderButton);
    layout->addLayout(folderRow);
    layout->addSpacing(30);

    m_status->setObjectName(QStringLiteral("yellowStatus"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    m_status->setFont(pixelFont(15));
    layout->addWidget(m_status);
    layout->addSpacing(10);
    m_bar->setObjectName(QStringLiteral("yellowProgress"));
    m_bar->setRange(0, 100);
    m_bar->setStrokeWidth(4.5);
    m_bar->setFixedWidth(kBarWidth);
    layout->addWidget(m_bar, 0, Qt::AlignLeft);
    layout->addStretch(1);
    setContentWidget(content);

    setPrimaryButtonText(QStringLiteral("使用浏览器下载"));
    setSecondaryButtonText(QStringLiteral("放弃下载"));
    setCloseButtonText(QStringLiteral("开始下载"));
    // Clicks only emit buttonClicked; the dialog is closed only by done in stopAndClose.
    setClosesOnButton(false);
    styleActionButton(browserButton(), kBlueGrey);
    styleActionButton(stopButton(), AppTheme::toolkitAccent(QStringLiteral("Red")).normal);
    styleActionButton(startButton(), AppTheme::toolkitAccent(QStringLiteral("Green")).darker);

    // Primary is the browser button, Secondary is the give-up button, and the Close slot carries
    // the start button.
    connect(this, &ContentDialog::buttonClicked, this, [this](Result which) {
        switch (which) {
        case Result::Primary: openWebAddress(m_address); break;
        case Result::Secondary: stopAndClose(); break;
        case Result::Close: rangeDownload(); break;
        case Result::None: break;
        }
    });
    connect(m_folderButton, &QPushButton::clicked, this, &YellowAlertDialog::folderAction);
    // Every change of the download updates the dialog. refresh also runs once here, so the initial
    // state shows before any signal arrives.
    connect(m_download.data(), &YellowDownload::changed, this, &YellowAlertDialog::refresh);
    refresh();
}

YellowAlertDialog::~YellowAlertDialog() = default;

YellowAlertDialog* YellowAlertDialog::showFor(QWidget* owner, Callback callback, const QString& address,
                                              const QString& name)
{
    if (!owner)
        return nullptr;
    // The dialog is parented to the owner's top-level window, not to the owner itself; a null
    // owner yields no dialog.
    auto* dialog = new YellowAlertDialog(owner->window(), std::move(callback), address, name);
    dialog->openOnce();
    return dialog;
}

QPushButton* YellowAlertDialog::browserButton() const
{
    return button(Result::Primary);
}

QPushButton* YellowAlertDialog::stopButton() const
{
    return button(Result::Secondary);
}

QPushButton* YellowAlertDialog::startButton() const
{
    return button(Result::Close);
}

void YellowAlertDialog::rangeDownload()
{
    // The copy captured by the keep-alive lambda holds a reference to the download for as long as
    // the library keeps its callback, even after the dialog drops m_download.
    QSharedPointer<YellowDownload> keep = m_download;
    m_download->start([keep] {});
}

void YellowAlertDialog::stopAndClose()
{
    // Stops the download, closes with the Secondary result, then reports false to the callback. A
    // download that never started passes its id of -1 to stop.
    m_download->stop();
    done(Result::Secondary);
    if (m_callback)
        m_callback(false);
}

void YellowAlertDialog::folderAction()
{
    // Once the download has started, its target folder is fixed, so the button only opens it;
    // before that, the button lets the user pick a new folder.
    if (m_download->isStarted()) {
        tryOpenDir(m_download->folder());
        return;
    }
    QPointer<YellowAlertDialog> self(this);
    // The picker answers later. The QPointer skips the answer if the dialog is gone by then, and
    // an empty path (nothing chosen) changes nothing.
    filePickers().openFolder(this, kChangeFolder, [self](const QString& path) {
        if (self && !path.isEmpty())
            self->m_download->setFolder(path);
    });
}

void YellowAlertDialog::escapePressed()
{
    // Escape never throws a running download away; otherwise it is the close button.
    if (m_download->isStarted() && !m_download->isFinished())
        return;
    stopAndClose();
}

void YellowAlertDialog::refresh()
{
    const YellowDownload& d = *m_download;
    // The folder label falls back to a placeholder when no folder is set. The start button stays
    // enabled only until the download starts, and the give-up button reads as a close button once
    // the download is finished.
    static_cast<ElidedLabel*>(m_folderLabel)->setFullText(d.folder().isEmpty() ? kNoFolder : d.folder());
    m_folderButton->setText(d.isStarted() ? kOpenFolder : kChangeFolder);
    m_status->setText(d.statusText());
    m_bar->setValue(d.progress());
    stopButton()->setText(d.isFinished() ? QStringLiteral("关闭页面") : QStringLiteral("放弃下载"));
    startButton()->setEnabled(!d.isStarted());
}

} // namespace zorvu
