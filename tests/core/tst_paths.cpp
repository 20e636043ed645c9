/*
 * Checks the folders under the system temporary path that the path helpers hand out. init() points
 * TMPDIR at a fresh folder named after the data tag and test function, and cleanup() puts the old
 * value back, so every case starts from an empty system temporary folder. The cases ask for the
 * root and its subfolders and check where they sit and that group and others have no permissions
 * on them. Other cases plant a loose, linked, foreign-owned or unwritable folder first and expect
 * the helpers to tighten it, refuse it with a reason, or return an empty path.
 */
#include "core/files/paths.h"
#include "core/settings/store.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace zorvu;

namespace {
// All six group and other bits; a folder counts as private only when its permissions share none of
// them.
constexpr auto kGroupOrOther = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
    | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
}

class TestPaths : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    // The TMPDIR value from before the case, written back by cleanup() so later cases and other
    // tests see what the environment held.
    QByteArray m_savedTmp;

private slots:
    void init()
    {
        // Every case gets its own system temporary folder.
        QVERIFY(m_tmp.isValid());
        m_savedTmp = qgetenv("TMPDIR");
        // The data tag together with the function name keeps the rows of one data-driven test
        // apart, so no row sees a folder an earlier row left behind.
        const QString fresh = m_tmp.path() + '/' + QString::fromLatin1(QTest::currentDataTag()) + QString::fromLatin1(QTest::currentTestFunction());
        QVERIFY(QDir().mkpath(fresh));
        qputenv("TMPDIR", QFile::encodeName(fresh));
    }
    void cleanup() { qputenv("TMPDIR", m_savedTmp); }

    void temporaryTreeIsPrivate()
    {
        const QString root = getTemDir();
        QCOMPARE(root, QDir::tempPath() + "/zorvu");
        QVERIFY(!(QFileInfo(root).permissions() & kGroupOrOther));
        QCOMPARE(getCacheImageDir(), root + "/image_cache");
        QCOMPARE(getTemImageDir(), root + "/image");
        QCOMPARE(getAccountTempDir(), root + "/account");
        // With version type 8 the backup folders go under a subfolder named 8 of the root, while
        // the image and account folders do not.
        setCurrentClientVersionType(8);
        QCOMPARE(getBackupTempDir(), root + "/8/backup");
        QCOMPARE(getBackupRecoverTempDir(), root + "/8/backup_recover");
        // Asking for the recover folder also creates it on disk, not just its name.
        QVERIFY(QFileInfo(root + "/8/backup_recover").isDir());
    }

    void looseFolderIsMadePrivate()
    {
        const QString root = QDir::tempPath() + "/zorvu";
        QVERIFY(QDir().mkpath(root));
        // 0x7777 turns on read, write and execute for owner, user, group and others, so
        // getTemDir() must narrow an existing folder rather than just accept it.
        QFile::setPermissions(root, QFileDevice::Permissions(0x7777));
        QCOMPARE(getTemDir(), root);
        QVERIFY(!(QFileInfo(root).permissions() & kGroupOrOther));
    }

    // Where others may have put something in a folder of ours, a caller that must not trust
    // it gets it refused, untouched, with the reason; one that others could only read holds
    // nothing of theirs and is made private.
    void openFolderIsRefusedWhereAsked_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("refused");
        QTest::newRow("0777") << 0777 << true;
        QTest::newRow("0730, group may write") << 0730 << true;
        QTest::newRow("0755, others may read") << 0755 << false;
    }
    void openFolderIsRefusedWhereAsked()
    {
        QFETCH(int, mode);
        QFETCH(bool, refused);
        const QString folder = QDir::tempPath() + "/open";
        QVERIFY(QDir().mkpath(folder));
        const QByteArray native = QFile::encodeName(folder);
        QVERIFY(::chmod(native.constData(), mode_t(mode)) == 0);
        QString error;
        // With OpenFolder::Refuse the call returns false for a folder that group or others may
        // write to, and true for one they can only read.
        QCOMPARE(ensurePrivateDir(folder, false, &error, OpenFolder::Refuse), !refused);
        struct stat st;
        QVERIFY(::stat(native.constData(), &st) == 0);
        // A refused folder keeps its mode untouched, and an accepted one is narrowed to 0700: 0730
        // stays 0730, while 0755 becomes 0700.
        QCOMPARE(int(st.st_mode & 0777), refused ? mode : 0700);
        if (refused)
            QCOMPARE(error, folder + QStringLiteral(" is open to others (mode 0%1)").arg(mode, 0, 8));
    }

    void plantedFolderOrLinkIsRefused()
    {
        const QString root = QDir::tempPath() + "/zorvu";
        QTemporaryDir elsewhere;
        // The root name is a symbolic link to another folder, so the helpers must return an empty
        // path both for the root and for paths beneath it.
        QVERIFY(QFile::link(elsewhere.path(), root));
        QCOMPARE(getTemDir(), QString());
        QCOMPARE(getBackupTempDir(), QString());
        // Removes only the link; the folder it pointed to belongs to the QTemporaryDir and goes
        // with it.
        QFile::remove(root);

        if (::geteuid() != 0)
            QSKIP("handing a folder to another user needs root");
        QVERIFY(QDir().mkdir(root));
        // Hands the folder to another user id, which only root may do; a folder owned by someone
        // else is refused as well.
        QVERIFY(::chown(QFile::encodeName(root).constData(), 65534, 65534) == 0);
        QCOMPARE(getTemDir(), QString());
    }

    void unwritableSystemTempFolderGivesNothing()
    {
        if (::geteuid() == 0)
            QSKIP("root writes into read-only folders");
        // Owner may only read and list the system temporary folder, so the root cannot be created
        // there; write permission comes back before the check, so a failing check cannot leave the
        // folder locked.
        QFile::setPermissions(QDir::tempPath(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const QString root = getTemDir();
        QFile::setPermissions(QDir::tempPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(root, QString());
    }
};

QTEST_GUILESS_MAIN(TestPaths)
#include "tst_paths.moc"
