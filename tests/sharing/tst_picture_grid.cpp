// The showcase picture grid over its picker controller: what a pick keeps, the tiles and
// the "+" at the limit, removing, reordering by a held press, and the controller's move.

#include "sharing/picture_grid.h"
#include "support/test_images.h"
#include "ui/file_pickers.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace zorvu;
using namespace zorvu::test;

namespace {

// Answers every several-files pick with the paths it is given, and keeps what it was asked.
struct GridPickers : FilePickers {
    // Drives a PictureGrid and its showcase ImagePickerController through a fake file picker and
    // real mouse input, checking both the controller's list and the tiles the grid builds from it.
    // GridPickers is installed as the picker hook, so a click on the grid's pick tile returns
    // whatever paths the test put in answer and records the type group it was asked for. Each test
    // gets a fresh window, controller and grid from init. m_dir and the files written into it last
    // for the whole run, so a name passed to file() twice gets the same file back. The drag tests
    // wait on shown() before pressing, because their press points are read from tile geometry.
    QStringList answer;
    QList<FileTypeGroup> asked;
    // Single-file and folder picks answer at once with an empty result, the same as a cancel; only
    // openFiles hands back test data.
    void openFile(QWidget*, const FileTypeGroup&, PickHandler done) override { done({}); }
    void openFolder(QWidget*, const QString&, PickHandler done) override { done({}); }
    void openFiles(QWidget*, const FileTypeGroup& group, MultiPickHandler done) override
    {
        // Kept so a test can check which extensions the grid asked the dialog to filter on.
        asked << group;
        done(answer);
    }
};

// Flattens the controller's images to their paths so a whole list can be checked in one QCOMPARE.
QStringList paths(const ImagePickerController& c)
{
    QStringList list;
    for (const PickerImage& p : c.images())
        list << p.path;
    return list;
}

} // namespace

class TestPictureGrid : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // The hook is installed before anything that might pick is built. m_pickers is then
        // cleared so neither answer nor asked carries over from the previous test.
        setFilePickers(&m_pickers);
        m_pickers = {};
        m_window = std::make_unique<QWidget>();
        m_window->resize(800, 600);
        // The grid is a child of m_window, so destroying the window in cleanup takes the grid with
        // it. The 800×600 size leaves room below the grid, which spans y 10 to 410, for the drop
        // outside the pictures.
        m_controller = makeShowcaseController(m_window.get());
        m_grid = new PictureGrid(m_controller, m_window.get());
        m_grid->setGeometry(10, 10, 780, 400);
        m_window->show();
        // Mouse input later goes to the window's QWindow, which needs the window mapped first.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        // The window, and with it the grid, is destroyed before the hook pointing at m_pickers is
        // cleared.
        m_window.reset();
        setFilePickers(nullptr);
    }

    void aPickKeepsPicturesUpToFive()
    {
        QVERIFY(m_grid->pictureTiles().isEmpty());
        QVERIFY(m_grid->pickTile());
        QCOMPARE(m_grid->pickTile()->objectName(), "choosePictures");
        QCOMPARE(m_grid->pickTile()->text(), "请选择展示图片");

        // Seven files, one a text file and one an upper-case extension: five are kept, in
        // the order picked.
        m_pickers.answer = {file("a.png"), file("notes.txt"), file("b.JPG"), file("c.jpeg"),
                            file("d.png"), file("e.jpg"), file("f.png")};
        // Created before the click so it catches the single emission for the whole multi-file
        // pick.
        QSignalSpy changed(m_controller, &ImagePickerController::changed);
        m_grid->pickTile()->click();
        QCOMPARE(m_pickers.asked.size(), 1);
        QCOMPARE(m_pickers.asked[0].extensions, (QStringList{"png", "jpg", "jpeg"}));
        QCOMPARE(changed.size(), 1);
        // a.png is kept and notes.txt is dropped by its extension. b.JPG is kept because the
        // extension match ignores case. c.jpeg and d.png are kept, e.jpg fills the fifth place,
        // and f.png is dropped at the limit.
        QCOMPARE(paths(*m_controller), (QStringList{file("a.png"), file("b.JPG"), file("c.jpeg"), file("d.png"), file("e.jpg")}));
        QCOMPARE(m_grid->pictureTiles().size(), 5);
        QVERIFY2(!m_grid->pickTile(), "no \"+\" at five");

        // Removing one brings the "+" back; it adds after the others and passes over a
        // picture the grid already holds.
        m_grid->pictureTiles()[1]->findChild<QToolButton*>("removePicture")->click();
        // The controller's list changes at once; the tile count is waited for with QTRY_COMPARE.
        QCOMPARE(paths(*m_controller), (QStringList{file("a.png"), file("c.jpeg"), file("d.png"), file("e.jpg")}));
        QTRY_COMPARE(m_grid->pictureTiles().size(), 4);
        QVERIFY(m_grid->pickTile());
        QCOMPARE(m_grid->pickTile()->objectName(), "addPicture");
        QCOMPARE(m_grid->pickTile()->text(), "+");
        m_pickers.answer = {file("a.png"), file("g.png"), file("h.png")};
        m_grid->pickTile()->click();
        // a.png is already held and is skipped, g.png makes five, and h.png is dropped at the
        // limit.
        QCOMPARE(paths(*m_controller), (QStringList{file("a.png"), file("c.jpeg"), file("d.png"), file("e.jpg"), file("g.png")}));

        // A cancelled pick changes nothing.
        m_grid->pictureTiles()[0]->findChild<QToolButton*>("removePicture")->click();
        // Clearing after the remove keeps that remove's own change signal out of the count. An
        // empty answer is how GridPickers models a cancelled dialog.
        changed.clear();
        m_pickers.answer = {};
        m_grid->pickTile()->click();
        QCOMPARE(changed.size(), 0);
        // Four remain: the remove took a.png and nothing was added back.
        QCOMPARE(m_controller->images().size(), 4);
    }

    void tilesShowThePictures()
    {
        QFile bad(m_dir.filePath("broken.png"));
        // Text bytes under a .png name give a file with a picture extension that will not decode.
        QVERIFY(bad.open(QIODevice::WriteOnly) && bad.write("no picture") > 0);
        bad.close();
        // wide.png is 600×200. A 3:1 source still ends up exactly kTileSize square, which shows
        // the picture is fitted to the tile rather than shown at its own size.
        m_pickers.answer = {file("wide.png", 600, 200), bad.fileName()};
        m_grid->pickTile()->click();
        QCOMPARE(m_grid->pictureTiles().size(), 2);
        // The picture fills its tile once decoded; a file that is no picture keeps the
        // small stand-in.
        auto* picture = qobject_cast<QLabel*>(m_grid->pictureTiles()[0]);
        // QTRY_COMPARE is used because the decoded pixmap arrives after the tiles do. The
        // device-independent size keeps the comparison free of the screen's pixel ratio.
        QTRY_COMPARE(picture->pixmap().deviceIndependentSize().toSize(), QSize(PictureGrid::kTileSize, PictureGrid::kTileSize));
        const QImage shown = picture->pixmap().toImage();
        QCOMPARE(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::green));
        auto* broken = qobject_cast<QLabel*>(m_grid->pictureTiles()[1]);
        QVERIFY(broken->pixmap().deviceIndependentSize().width() < PictureGrid::kTileSize);
    }

    void aHeldPressMovesAPicture_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("hold");
        QTest::addColumn<QStringList>("order");
        // The last column is the controller's order afterwards: moving index 0 to 2 takes a out
        // and puts it last.
        QTest::newRow("first to last, held") << 0 << 2 << true << QStringList{"b", "c", "a"};
        QTest::newRow("last to first, held") << 2 << 0 << true << QStringList{"c", "a", "b"};
        QTest::newRow("middle to first, dragged at once") << 1 << 0 << false << QStringList{"b", "a", "c"};
        // Releasing over the lifted tile itself, or over the window below the grid, leaves the
        // order as it was and emits no changed.
        QTest::newRow("let go over itself") << 1 << 1 << true << QStringList{"a", "b", "c"};
        QTest::newRow("let go outside the pictures") << 0 << -1 << true << QStringList{"a", "b", "c"};
    }

    void aHeldPressMovesAPicture()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, hold);
        QFETCH(QStringList, order);
        m_pickers.answer = {file("a.png"), file("b.png"), file("c.png")};
        m_grid->pickTile()->click();
        // 50 ms makes the held rows wait only briefly for the lift.
        m_grid->setHoldInterval(50);
        QVERIFY(shown());
        QSignalSpy changed(m_controller, &ImagePickerController::changed);

        QWindow* window = m_window->windowHandle();
        // QTest's QWindow overloads take window coordinates, so each tile centre is mapped from
        // the tile up to m_window.
        const auto centre = [this](QWidget* w) { return w->mapTo(m_window.get(), w->rect().center()); };
        const QPoint start = centre(m_grid->pictureTiles()[from]);
        // A to of -1 uses (5, 590), which is inside the window but below the grid.
        const QPoint end = to >= 0 ? centre(m_grid->pictureTiles()[to]) : QPoint(5, 590);
        QTest::mousePress(window, Qt::LeftButton, {}, start);
        // With hold, the press alone must lift the tile before any move. Without it, the first
        // move below has to do the lifting.
        if (hold)
            QTRY_COMPARE(m_grid->liftedIndex(), from);
        QTest::mouseMove(window, (start + end) / 2);
        // Halfway along, the tile is lifted in every row, held or not.
        QCOMPARE(m_grid->liftedIndex(), from);
        QTest::mouseMove(window, end);
        QTest::mouseRelease(window, Qt::LeftButton, {}, end);

        QStringList names;
        for (const QString& p : paths(*m_controller))
            names << QFileInfo(p).baseName();
        QCOMPARE(names, order);
        // Only a real move emits changed, and it does so exactly once.
        QCOMPARE(changed.size(), (order == QStringList{"a", "b", "c"} ? 0 : 1));
        QCOMPARE(m_grid->liftedIndex(), -1);
        QTRY_COMPARE(m_grid->pictureTiles().size(), 3);
        // The first tile's tooltip is its file name, so this shows the rebuilt tiles follow the
        // new order.
        QCOMPARE(m_grid->pictureTiles()[0]->toolTip(), order[0] + ".png");
    }

    void aShortClickMovesNothing()
    {
        m_pickers.answer = {file("a.png"), file("b.png")};
        m_grid->pickTile()->click();
        // With a minute-long hold, the timer cannot lift the tile during the test, so only
        // movement could.
        m_grid->setHoldInterval(60000);
        QVERIFY(shown());
        QSignalSpy changed(m_controller, &ImagePickerController::changed);
        QWindow* window = m_window->windowHandle();
        const QPoint a = m_grid->pictureTiles()[0]->mapTo(m_window.get(), QPoint(40, 40));
        // Trembling less than the drag distance is still a click.
        QTest::mousePress(window, Qt::LeftButton, {}, a);
        QTest::mouseMove(window, a + QPoint(1, 1));
        // A move of one pixel each way is under the drag distance, so nothing is lifted.
        QCOMPARE(m_grid->liftedIndex(), -1);
        QTest::mouseRelease(window, Qt::LeftButton, {}, a + QPoint(1, 1));
        QCOMPARE(changed.size(), 0);
    }

    void controllerMove_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("order");
        // Forward takes a from 0 and inserts it at 2 of what remains, giving b, c, a, d. Backward
        // takes d from 3 and puts it at 1, giving a, d, b, c.
        QTest::newRow("forward") << 0 << 2 << "bcad";
        QTest::newRow("backward") << 3 << 1 << "adbc";
        QTest::newRow("in place") << 2 << 2 << "abcd";
        // Index 4 is one past the end of four images. Out-of-range and negative indices leave the
        // list and both signals untouched.
        QTest::newRow("from out of range") << 4 << 0 << "abcd";
        QTest::newRow("to out of range") << 0 << 4 << "abcd";
        QTest::newRow("negative") << -1 << 0 << "abcd";
    }

    void controllerMove()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, order);
        // A controller of its own with no grid, so move() is tested apart from any mouse input.
        ImagePickerController c({"png"}, 5);
        c.add({PickerImage::fromFile("a.png"), PickerImage::fromFile("b.png"), PickerImage::fromFile("c.png"),
               PickerImage::fromFile("d.png")});
        QSignalSpy changed(&c, &ImagePickerController::changed);
        QSignalSpy reset(&c, &ImagePickerController::imagesReset);
        c.move(from, to);
        QString names;
        for (const PickerImage& p : c.images())
            names += p.key.at(0);
        QCOMPARE(names, order);
        const int expected = order == "abcd" ? 0 : 1;
        QCOMPARE(changed.size(), expected);
        // A real move emits changed and imagesReset once each.
        QCOMPARE(reset.size(), expected);
    }

private:
    // The tiles of the last change are laid out and on screen.
    bool shown()
    {
        // Two tiles with the same geometry means the layout has not placed them yet; a single tile
        // only needs to be visible.
        return QTest::qWaitFor([this] {
            const QList<QWidget*> tiles = m_grid->pictureTiles();
            return std::all_of(tiles.begin(), tiles.end(), [](QWidget* t) { return t->isVisible(); })
                   && (tiles.size() < 2 || tiles[0]->geometry() != tiles[1]->geometry());
        });
    }

    QString file(const QString& name, int width = 40, int height = 30)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        // The file is written only when absent, so width and height count only on a name's first
        // use in the run.
        if (!f.exists() && f.open(QIODevice::WriteOnly))
            f.write(pngBytes(width, height, Qt::green));
        return path;
    }

    // Lives as long as the test object, so its files outlast each test and are removed once at the
    // end.
    QTemporaryDir m_dir;
    GridPickers m_pickers;
    std::unique_ptr<QWidget> m_window;
    ImagePickerController* m_controller = nullptr;
    PictureGrid* m_grid = nullptr;
};

QTEST_MAIN(TestPictureGrid)
#include "tst_picture_grid.moc"
