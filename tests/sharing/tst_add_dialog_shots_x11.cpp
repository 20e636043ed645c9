// Pictures of the configuration publish dialog for a look, on a large and a small screen:
// as it opens, filled in, scrolled to its end, and publishing.

#include "shots_x11.h"
#include "core/account/backup_list_mark.h"
#include "core/l10n/l10n.h"
#include "core/settings/store.h"
#include "sharing/add_dialog.h"
#include "sharing/add_dialog_tab_bar.h"
#include "sharing/picture_grid.h"
#include "support/test_images.h"
#include "support/two_hosts.h"
#include "ui/app_theme.h"
#include "ui/combo_box.h"
#include "ui/file_pickers.h"
#include "ui/menu_flyout.h"
#include "ui/progress_dialog.h"
#include "ui/quill_edit.h"

#include <QAction>
#include <QBuffer>
#include <QLabel>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

using namespace zorvu;
using namespace zorvu::test;

namespace {

// Stands in for the native file dialogs: a request for several files answers with the prepared
// screenshot paths in `answer`, and a single-file or folder request answers with an empty list.
// This way the picture grid's pick tile fills without any window opening.
struct PublishShotPickers : FilePickers {
    QStringList answer;
    void openFile(QWidget*, const FileTypeGroup&, PickHandler done) override { done({}); }
    void openFolder(QWidget*, const QString&, PickHandler done) override { done({}); }
    void openFiles(QWidget*, const FileTypeGroup&, MultiPickHandler done) override { done(answer); }
};

// Builds one backup item in the shape the backup list reply carries. The type number decides which
// tab of the content picker lists the item.
QJsonObject publishShotItem(int id, int type, const QString& name)
{
    return QJsonObject{{"id", id}, {"type", type}, {"name", name}};
}

// A character item is type 3. It carries an account, a realm and a character name instead of a
// plain name, so the picker shows it as a choice line rather than a tick.
QJsonObject publishShotCharacter(int id, const QString& name)
{
    return QJsonObject{{"id", id}, {"type", 3}, {"username", "ACC1"}, {"server_name", "金色平原"}, {"char_name", name}};
}

// A screenshot-like picture: a sky, a ground and a bar, so tiles show something real.
QByteArray shot(const QColor& sky, const QColor& ground, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    // With a 1920x1080 call the sky takes rows 0-647 (1080*3/5 = 648) and the ground takes the
    // remaining 432 rows. The dark bar starts at x 192 and row 864, and is 1536 wide and 90 high.
    p.fillRect(0, 0, width, height * 3 / 5, sky);
    p.fillRect(0, height * 3 / 5, width, height - height * 3 / 5, ground);
    p.fillRect(width / 10, height * 4 / 5, width * 8 / 10, height / 12, QColor(30, 30, 30));
    p.end();
    // The picture is encoded to PNG in memory, so the caller can write it under any file name.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class TestAddDialogShotsX11 : public QObject {
    Q_OBJECT

    std::unique_ptr<TwoHosts> m_hosts;
    // Holds the generated screenshots for the whole test case. The picker's answer points at files
    // inside it, so it must outlive every data row.
    QTemporaryDir m_dir;
    PublishShotPickers m_pickers;

private slots:
    void initTestCase()
    {
        // The Chinese locale is loaded before any dialog is built, so every picture shows those
        // texts.
        QVERIFY2(startShotsOnX11(), "needs an X server");
        S::load(QLocale(QLocale::Chinese, QLocale::China));
        setFilePickers(&m_pickers);
        m_hosts = std::make_unique<TwoHosts>();
        // Item 4 has a name far longer than the rest, so the pictures show how the list handles an
        // overlong line.
        QJsonArray infos{publishShotItem(1, 1, "DBM-Core"), publishShotItem(2, 1, "Bagnon"), publishShotItem(3, 1, "WeakAuras"),
                         publishShotItem(4, 1, "Details! Damage Meter & 一个很长很长的插件名字用来看省略号是否正确显示在列表里"),
                         publishShotItem(5, 2, "ACC1"), publishShotCharacter(6, "张三"), publishShotCharacter(7, "李四"), publishShotItem(8, 4, "MyTex"),
                         publishShotItem(9, 5, "fzxh.ttf")};
        // Three rows: one with every kind of item, one with an empty name holding only a
        // character, and one with no name key at all. All three carry client_version_id 9, the
        // same value set as current a few lines below.
        const QJsonArray rows{
            QJsonObject{{"id", 11}, {"name", "团队副本 & 大秘境"}, {"client_version_id", 9}, {"infos", infos}},
            QJsonObject{{"id", 12}, {"name", ""}, {"client_version_id", 9}, {"infos", QJsonArray{publishShotCharacter(21, "王五")}}},
            QJsonObject{{"id", 13}, {"client_version_id", 9}, {"infos", QJsonArray{publishShotItem(31, 1, "Bartender4")}}},
        };
        m_hosts->primary.on("POST", QStringLiteral("/api/backup/list"),
                            FakeReply::json(QJsonObject{{"code", 200}, {"msg", ""}, {"content", rows}}));
        // The signing request never answers: the progress stays up for its picture.
        m_hosts->primary.on("POST", QStringLiteral("/api/backup/upload_sign"), FakeReply::noAnswer(60000));
        // Set to the 9 that every row above carries.
        setCurrentClientVersionType(9);
        const QList<std::pair<QColor, QColor>> colours{{QColor(90, 150, 220), QColor(70, 120, 60)},
                                                       {QColor(230, 140, 60), QColor(110, 80, 50)},
                                                       {QColor(40, 40, 90), QColor(160, 160, 170)},
                                                       {QColor(200, 90, 120), QColor(60, 60, 60)}};
        // Four differently coloured 1920x1080 pictures are written to the temporary folder. Their
        // paths are appended in order, so the pick tile receives them in the same order.
        for (int i = 0; i < colours.size(); ++i) {
            const QString path = m_dir.filePath(QStringLiteral("截图%1.png").arg(i + 1));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(shot(colours[i].first, colours[i].second, 1920, 1080)) > 0);
            m_pickers.answer << path;
        }
    }

    void cleanupTestCase()
    {
        setFilePickers(nullptr);
    }

    void dialog_data()
    {
        addShotSizeRows();
    }

    void dialog()
    {
        QFETCH(QSize, size);
        // The flag is set at the start of every size row, since the rows run one after another in
        // the same process.
        setBackupListDirty(true);
        QWidget window;
        window.setAutoFillBackground(true);
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Parented to the stack window, so the dialog is destroyed with it when the row ends.
        auto* dialog = new share::AddDialog(&window, {});
        dialog->openOnce();
        // The first picture waits until the dialog reports the backup list as loaded.
        QTRY_VERIFY(dialog->isLoaded());
        QDir().mkpath(QStringLiteral(ZORVU_BUILD_DIR "/screenshots"));
        const QString base = QStringLiteral(ZORVU_BUILD_DIR "/screenshots/publish_%1x%2_").arg(size.width()).arg(size.height());
        // Each short wait before a grab lets pending layout and paint work run.
        QTest::qWait(50);
        QVERIFY(window.grab().save(base + "1_opened.png"));

        dialog->backupBox()->click();
        QTRY_VERIFY(dialog->backupBox()->popup()->isOpen());
        QTest::qWait(50);
        QVERIFY(window.grab().save(base + "2_backups.png"));
        // The content picker is fetched only after a backup has been chosen from the popup.
        dialog->backupBox()->popup()->activate(dialog->backupBox()->popup()->items().first());
        share::AddDialogTabBar* picker = dialog->contentPicker();
        QVERIFY(picker);
        // Indexes 0 and 3 are positions among the add-on lines of the chosen backup, not item ids.
        picker->ticks(share::AddDialogTabBar::Addons)[0]->click();
        picker->ticks(share::AddDialogTabBar::Addons)[3]->click();
        // The pick tile goes through the file pickers, which answer with the four screenshot
        // paths.
        dialog->pictureGrid()->pickTile()->click();
        // Each tile counts as loaded once its pixmap is at least kTileSize wide. Grabbing earlier
        // could catch empty tiles.
        for (QWidget* tile : dialog->pictureGrid()->pictureTiles())
            QTRY_VERIFY(static_cast<QLabel*>(tile)->pixmap().width() >= PictureGrid::kTileSize);
        dialog->titleEdit()->setText(QStringLiteral("团队副本通用界面 ElvUI + DBM 配置"));
        // The delta holds a bold line styled as a level-2 header, followed by two ordered-list
        // lines.
        dialog->editor()->setDeltaJson(QStringLiteral(
            R"([{"insert":"使用方法","attributes":{"bold":true}},{"insert":"\n","attributes":{"header":2}},)"
            R"({"insert":"安装后进入游戏输入 /ec 打开设置。"},{"insert":"\n","attributes":{"list":"ordered"}},)"
            R"({"insert":"分辨率 1920 x 1080 下效果最佳。"},{"insert":"\n","attributes":{"list":"ordered"}}])"));
        QTest::qWait(100);
        QVERIFY(window.grab().save(base + "3_filled.png"));

        auto* scroll = dialog->findChild<QScrollArea*>(QStringLiteral("shareAddBody"));
        QVERIFY(scroll);
        // Scrolls the dialog body to its maximum for the fourth picture.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QTest::qWait(50);
        QVERIFY(window.grab().save(base + "4_scrolled.png"));

        // The signing route never answers within the test, so the progress dialog is still open
        // when the last picture is grabbed.
        dialog->publishButton()->click();
        QVERIFY(dialog->progress()->isOpen());
        QTest::qWait(100);
        QVERIFY(window.grab().save(base + "5_publishing.png"));
    }
};

QTEST_MAIN(TestAddDialogShotsX11)
#include "tst_add_dialog_shots_x11.moc"
