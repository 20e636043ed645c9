/*
 * Tests the add-on list code from the bytes of one table of contents up to the cached,
 * online-checked list of a whole game folder. readToc, formatAddonsText and scanAddonsFolder,
 * which takes an explicit client type, are called directly with table-driven rows. The rest go
 * through a GameFolder on disk whose executable useClient stores for the current client, then
 * through the asynchronous load, check, cache and removal calls, each awaited by spinning the
 * event loop. The share check talks to a TwoHosts fake service, so tests shape its replies and
 * count its requests. The current client type, the Store and the path-keyed list map are
 * process-wide, so each test sets what it relies on.
 */
#include "core/files/native_names.h"
#include "core/gamedata/addons.h"
#include "core/gamedata/addons_cache.h"
#include "core/l10n/l10n.h"
#include "core/settings/store.h"
#include "gamedata_wait.h"
#include "net_fixture.h"
#include "support/game_folder.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zorvu;
using namespace zorvu::test;

namespace {

// Fake hosts are told how to answer this path, and tests count requests to it to see whether a
// list was checked again or served from the cache.
const QString kCheckPath = QStringLiteral("/api/share2/check_version");

// Only V243 has its own store key here; every other type, V253 and V343 included, writes the 112
// key, which is why releaseOfTheCurrentClient sets its keys by hand.
void useClient(const GameFolder& game, int type = ClientType::V112)
{
    setCurrentClientVersionType(type);
    Store::getInstance().setString(type == ClientType::V243 ? StoreKeys::clientPath_243 : StoreKeys::clientPath_112,
                                   game.exePath());
}

// The service's envelope around a list of share records; a code other than 200 lets
// onlineCheckFailure send an error inside an ordinary HTTP 200 reply.
QByteArray shares(const QJsonArray& records, int code = 200)
{
    return QJsonDocument(QJsonObject{{"code", code}, {"msg", ""}, {"content", records}}).toJson();
}

// download_num is fixed at 3, so onlineCheck can see that the whole remote record is kept on the
// matching add-on.
QJsonObject share(qint64 id, const QString& title, qint64 time)
{
    return QJsonObject{{"id", id}, {"title", title}, {"time", time}, {"download_num", 3}};
}

// Matches the folder name, not the title; the null ref returned for an absent folder is what the
// removal and scan tests assert on. The list itself must not be null.
AddonsRef byName(const AddonsListRef& list, const QString& name)
{
    for (const AddonsRef& record : *list) {
        if (record->dirname == name)
            return record;
    }
    return {};
}

// Folder names in list order, for checks on where records sit and for failure messages.
QStringList dirnames(const AddonsListRef& list)
{
    QStringList out;
    for (const AddonsRef& record : *list)
        out << record->dirname;
    return out;
}

} // namespace

// QtTest runs the private slots in declaration order; each slot ending in _data feeds the rows of
// the slot of the same name without that suffix.
class TestAddons : public QObject {
    Q_OBJECT
private slots:
    // Columns: the raw bytes, readToc's return value, the state it leaves (in these rows 2 once a
    // key line was taken, 0 when none was), then the fields read. Rows whose title is dir expect
    // the preset folder name to stand.
    void toc_data()
    {
        QTest::addColumn<QByteArray>("toc");
        QTest::addColumn<bool>("parsed");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QStringList>("deps");

        const QString dir = QStringLiteral("Folder");
        const QStringList none;
        // Only the first colon splits the key from the value, so the title keeps Lib: Something.
        QTest::newRow("second colon stays in the value")
            << QByteArray("## Title: Lib: Something\n## Notes: n\n") << true << 2 << "Lib: Something" << "" << "n"
            << none;
        // Keys are read with no blank after the colon, and the colour run in the title is
        // stripped.
        QTest::newRow("no blank after the colon")
            << QByteArray("## Interface:11403\n## Title:|cffffd200Raid Helper|r - Core\n## Version:v2.0.1\n")
            << true << 2 << "Raid Helper - Core" << "v2.0.1" << "" << none;
        QTest::newRow("no blank after ##") << QByteArray("##Title: A\n## Notes:n\n") << true << 2 << "A" << "" << "n"
                                           << none;
        QTest::newRow("blanks around key and value")
            << QByteArray("##  Title  :   Spaced Out  \t\n") << true << 2 << "Spaced Out" << "" << "" << none;
        // A leading byte-order mark and CRLF endings leave the values clean; Dependencies gives a
        // one-entry list.
        QTest::newRow("CRLF and byte-order mark")
            << QByteArray("\xEF\xBB\xBF## Interface: 20504\r\n## Title: Bag Sorter\r\n## Version: 3.1\r\n"
                          "## Notes: Sorts bags\r\n## Dependencies: Ace3\r\n")
            << true << 2 << "Bag Sorter" << "3.1" << "Sorts bags" << QStringList{"Ace3"};
        // The run start is removed even though no end follows it.
        QTest::newRow("unclosed colour code") << QByteArray("## Title: |cff00ff00Quest Helper\n") << true << 2
                                              << "Quest Helper" << "" << "" << none;
        QTest::newRow("upper-case colour codes")
            << QByteArray("## Title: |cFF33FF99Loot|r Helper\n## Notes: |cFFFF0000Beta build\n") << true << 2
            << "Loot Helper" << "" << "Beta build" << none;
        QTest::newRow("unpackaged version") << QByteArray("## Title: Dev\n## Version: @project-version@\n") << true << 2
                                            << "Dev" << "@project-version@" << "" << none;
        // With no Title line, the title stays the folder name; the texture escape is removed and
        // |n becomes a newline in the notes.
        QTest::newRow("notes with line break and texture")
            << QByteArray("## Notes: |TInterface\\AddOns\\Boss\\icon:16:16|t Boss timers.|nType /boss for options.\n")
            << true << 2 << dir << "" << "Boss timers.\nType /boss for options." << none;
        // Dependencies come before RequiredDeps; the comma after Core leaves an empty last entry,
        // and that entry is kept.
        QTest::newRow("dependencies without blanks")
            << QByteArray("## Dependencies:Ace3,LibA\n## RequiredDeps: Core,\n") << true << 2 << dir << "" << ""
            << QStringList{"Ace3", "LibA", "Core", ""};
        // Blanks around each entry are trimmed, so " Ace3 " and "LibB " come out bare.
        QTest::newRow("deps then required")
            << QByteArray("## Dependencies:  Ace3 , LibA,LibB \n## RequiredDeps: Core,\n") << true << 2 << dir << ""
            << "" << QStringList{"Ace3", "LibA", "LibB", "Core", ""};
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF## Title: First\n") << true << 2 << "First" << ""
                                         << "" << none;
        QTest::newRow("crlf") << QByteArray("## Title: T\r\n## Notes: N\r\n") << true << 2 << "T" << "" << "N" << none;
        QTest::newRow("coloured title") << QByteArray("## Title: |cff00ff00Deadly|r Boss Mods\n") << true << 2
                                        << "Deadly Boss Mods" << "" << "" << none;
        // Neither an empty value nor one that is empty once its colour run is stripped replaces
        // the title, even on the later line.
        QTest::newRow("empty title keeps the folder name") << QByteArray("## Title:\n## Title: |cff00ff00|r\n") << true
                                                           << 2 << dir << "" << "" << none;
        // A file with no key line still parses (true) but leaves state 0.
        QTest::newRow("no key line") << QByteArray("# comment\nFolder.lua\n") << true << 0 << dir << "" << ""
                                     << none;
        QTest::newRow("interface only") << QByteArray("## Interface: 11200\n") << true << 2 << dir << "" << "" << none;
        // A single hash, a line without a colon and a line with an empty key before the colon are
        // all passed over as key lines.
        QTest::newRow("comments and files only")
            << QByteArray("# Title: not a key\n## no colon here\n##: no key\nFolder.lua\n") << true << 0 << dir << ""
            << "" << none;
        // Bytes that are not UTF-8 make readToc return false and leave every field as preset.
        QTest::newRow("invalid utf-8") << QByteArray("## Title: \xFF\xFE\n") << false << 0 << dir << "" << "" << none;
        // A multi-byte character broken off by the end of the file fails too, unlike one broken
        // off by the read bound in tocBound.
        QTest::newRow("cut utf-8 at end") << QByteArray("## Title: \xE4\xB8") << false << 0 << dir << "" << "" << none;
        QTest::newRow("utf-8 text") << QByteArray("## Title: 插件\n") << true << 2 << "插件" << "" << "" << none;
        // When a key repeats, the last value read is kept.
        QTest::newRow("later line wins") << QByteArray("## Title: A\n## Title: B\n") << true << 2 << "B" << "" << ""
                                         << none;
        // The game keeps the first 1,024 bytes of a line.
        const qsizetype valueBytes = AddonsClass::kTocLineBytes - qsizetype(sizeof("## Notes: ") - 1);
        // The 2,000-byte line is cut after valueBytes bytes of its value, and the next line is
        // still read, so the title is Next.
        QTest::newRow("long line cut")
            << QByteArray("## Notes: ") + QByteArray(2000, 'a') + "\n## Title: Next\n" << true << 2 << "Next" << ""
            << QString(valueBytes, u'a') << none;
        // "插" is three bytes: the cut falls in the middle of the 338th.
        QTest::newRow("long line cut at a whole character")
            << QByteArray("## Notes: a") + QString(QStringLiteral("插")).repeated(400).toUtf8() << true << 2 << dir
            << "" << QStringLiteral("a") + QString(QStringLiteral("插")).repeated(337) << none;
        // "## Title: " is also 10 bytes, so the title keeps valueBytes b's; the bad bytes lie past
        // the cut, readToc returns true, and the Version line after them is still read.
        QTest::newRow("bad bytes past the cut are not read")
            << QByteArray("## Title: ") + QByteArray(1100, 'b') + "\xFF\xFE\n## Version: 2\n" << true << 2
            << QString(valueBytes, u'b') << "2" << "" << none;
    }

    void toc()
    {
        QFETCH(QByteArray, toc);
        QFETCH(bool, parsed);
        QFETCH(int, state);
        QFETCH(QString, title);
        QFETCH(QString, version);
        QFETCH(QString, notes);
        QFETCH(QStringList, deps);
        Addons record;
        // Title is preset to the folder name, so rows expecting dir show that readToc left it
        // untouched.
        record.dirname = record.title = QStringLiteral("Folder");
        QCOMPARE(AddonsClass::readToc(toc, record), parsed);
        QCOMPARE(record.state, state);
        QCOMPARE(record.title, title);
        QCOMPARE(record.version, version);
        QCOMPARE(record.notes, notes);
        QCOMPARE(record.deps, deps);
    }

    // Nothing past the bound is read; a character cut there is left out, not taken for bad text.
    void tocBound_data()
    {
        QTest::addColumn<QByteArray>("atBound");   // the bound falls after its first `split` bytes
        QTest::addColumn<int>("split");
        QTest::addColumn<QString>("notes");
        // With split 12, the bound falls right after "## Notes: ab", so only ab is read.
        QTest::newRow("value cut") << QByteArray("## Notes: abcdef\n") << 12 << "ab";
        // "## Notes: a" is 11 bytes and 插 takes 3, so a split of 12 keeps only its first byte;
        // that byte is dropped and readToc still returns true.
        QTest::newRow("character cut") << QByteArray("## Notes: a插\n") << 12 << "a";
        // The 13 bytes include the newline, so the whole line lies inside the bound.
        QTest::newRow("line ends at the bound") << QByteArray("## Notes: ab\n") << 13 << "ab";
    }

    void tocBound()
    {
        QFETCH(QByteArray, atBound);
        QFETCH(int, split);
        QFETCH(QString, notes);
        // Starts with a title inside the bound, so the later Title past the bound can be seen not
        // to win.
        QByteArray bytes("## Title: First\n");
        const qsizetype target = AddonsClass::kTocBytes - split;
        const QByteArray filler("# pad\n");
        // Whole six-byte pad lines first; any remainder under six bytes becomes rest - 1 x's and a
        // newline, so rest 4 gives "xxx\n", and exactly target bytes precede atBound.
        bytes += filler.repeated((target - bytes.size()) / filler.size());
        if (const qsizetype rest = target - bytes.size(); rest > 0)
            bytes += QByteArray(rest - 1, 'x') + '\n';
        QCOMPARE(bytes.size(), target);
        // The Version and second Title lines lie wholly past the bound, so the record must keep
        // First and an empty version.
        bytes += atBound + "## Version: 9\n## Title: Past the bound\n";

        Addons record;
        record.dirname = record.title = QStringLiteral("Folder");
        QVERIFY(AddonsClass::readToc(bytes, record));
        QCOMPARE(record.title, QStringLiteral("First"));
        QCOMPARE(record.notes, notes);
        QCOMPARE(record.version, QString());
    }

    // A table of contents of gigabytes (sparse: it costs no disk) is listed with what its
    // first megabyte says.
    void hugeToc()
    {
        // Huge starts with a normal title and author; the rest of its size is filled in below
        // without writing it.
        GameFolder game;
        game.addon(QStringLiteral("Huge"), QByteArray("## Title: Huge\n## Author: Me\n"))
            .addon(QStringLiteral("Small"), GameFolder::toc({{"Title", "Small one"}}));
        QFile toc(game.path(QStringLiteral("Interface/AddOns/Huge/Huge.toc")));
        QVERIFY(toc.open(QIODevice::ReadWrite));
        // A newline at kTocBytes - 13 starts a line whose first 12 bytes, "## Notes: ab", end
        // exactly at the bound, so the notes read ab.
        QVERIFY(toc.seek(AddonsClass::kTocBytes - 13));
        toc.write("\n## Notes: abcdef\n");
        // 512 MiB in, far past the bound; this Version line must not be read.
        QVERIFY(toc.seek(qint64(512) << 20));
        toc.write("\n## Version: 9\n");
        // qint64(3) << 30 is 3 GiB; the file grows by resize, not by writing, so the ranges never
        // written read as zero bytes.
        QVERIFY(toc.resize(qint64(3) << 30));
        toc.close();
        useClient(game);

        const auto out = loadAddonsNow(true);
        QVERIFY(out && out->error.isEmpty());
        QCOMPARE(out->list->size(), 2);
        const AddonsRef huge = byName(out->list, QStringLiteral("Huge"));
        QVERIFY(huge);
        QCOMPARE(huge->state, 2);
        QCOMPARE(huge->title, QStringLiteral("Huge"));
        QCOMPARE(huge->author, QStringLiteral("Me"));
        QCOMPARE(huge->notes, QStringLiteral("ab"));
        QCOMPARE(huge->version, QString());
        // The other folder is listed as usual beside the huge one.
        QCOMPARE(byName(out->list, QStringLiteral("Small"))->title, QStringLiteral("Small one"));
    }

    // The game's file systems find names in any letter case.
    void tocNameCase_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("files");   // each holds its own name as title; "/" at the end: a folder
        QTest::addColumn<QString>("read");        // "" when none is read
        QTest::newRow("folder renamed in lower case")
            << int(ClientType::V112) << "pfquest" << QStringList{"pfQuest.toc"} << "pfQuest.toc";
        QTest::newRow("name and extension in upper case")
            << int(ClientType::V243) << "Atlas" << QStringList{"ATLAS.TOC"} << "ATLAS.TOC";
        // The release's own suffix beats the plain name, even when the suffix is written in
        // another case.
        QTest::newRow("release name with a lower-case suffix")
            << int(ClientType::V253) << "ShaguTweaks" << QStringList{"ShaguTweaks-tbc.toc", "ShaguTweaks.toc"}
            << "ShaguTweaks-tbc.toc";
        QTest::newRow("release name and fallback in other cases")
            << int(ClientType::V343) << "Quests" << QStringList{"QUESTS.toc", "quests_WRATH.toc"} << "quests_WRATH.toc";
        QTest::newRow("exact spelling first")
            << int(ClientType::V112) << "Bags" << QStringList{"bags.toc", "Bags.toc", "BAGS.toc"} << "Bags.toc";
        QTest::newRow("exact release spelling first")
            << int(ClientType::V114) << "Map" << QStringList{"Map-classic.toc", "Map-Classic.toc", "map.toc"}
            << "Map-Classic.toc";
        // V253 tries -BCC before _TBC, so bar-bcc.toc, a case variant of the first suffix, beats
        // Bar_TBC.toc, an exact spelling of a later one: suffix order outranks exact case.
        QTest::newRow("earlier name in another case before a later exact one")
            << int(ClientType::V253) << "Bar" << QStringList{"Bar_TBC.toc", "bar-bcc.toc"} << "bar-bcc.toc";
        // Dir.toc/ is a folder and is passed over; the file dir.TOC is read.
        QTest::newRow("a folder named like the file")
            << int(ClientType::V112) << "Dir" << QStringList{"Dir.toc/", "dir.TOC"} << "dir.TOC";
        // only-classic and ONLY-WOTLKC belong to other releases and there is no plain file, so
        // nothing is read and the state stays 0.
        QTest::newRow("another release's name in another case")
            << int(ClientType::V253) << "Only" << QStringList{"only-classic.toc", "ONLY-WOTLKC.toc"} << "";
        // Names that only start like lib.toc do not count, so neither lib.toc.bak nor libs.toc is
        // read.
        QTest::newRow("a longer name") << int(ClientType::V112) << "Lib" << QStringList{"lib.toc.bak", "libs.toc"} << "";
    }

    void tocNameCase()
    {
        QFETCH(int, type);
        QFETCH(QString, folder);
        QFETCH(QStringList, files);
        QFETCH(QString, read);
        GameFolder game;
        // As with NoToc in scanFolder, empty bytes give a folder with no table of contents, so
        // only the files listed in the row are there.
        game.addon(folder, QByteArray());
        for (const QString& file : files) {
            const QString relative = QStringLiteral("Interface/AddOns/%1/%2").arg(folder, file);
            if (file.endsWith(u'/'))
                game.folder(relative);
            else
                game.file(relative, GameFolder::toc({{"Title", file}}));
        }
        // Called directly with the type, so neither the Store nor the current client plays any
        // part here.
        const Scanned<AddonsList> scanned =
            AddonsClass::scanAddonsFolder(game.path(QStringLiteral("Interface/AddOns")), type);
        QVERIFY(scanned.ok());
        QCOMPARE(scanned.value.size(), 1);
        // Each file's title is its own name, so the title tells which file was read; when none is
        // read, the title falls back to the folder name.
        QCOMPARE(scanned.value.first()->title, read.isEmpty() ? folder : read);
        QCOMPARE(scanned.value.first()->state, read.isEmpty() ? 0 : 2);
    }

    void formatText_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        // logged is whether the call appends the malformed-colour message to the log.
        QTest::addColumn<bool>("logged");
        QTest::newRow("plain") << "Plain text" << "Plain text" << false;
        QTest::newRow("run") << "|cffff0000Red|r text" << "Red text" << false;
        QTest::newRow("two equal runs") << "|cffff0000A|r-|cffff0000A|r" << "A-A" << false;
        QTest::newRow("nested") << "|cff00ff00a|cffff0000b|r|r!" << "ab!" << false;
        // |cffab has four characters after |c where a full start has eight, so that run stays as
        // written and is logged, while the good run before it is stripped.
        QTest::newRow("short run after a good one") << "|cffff0000A|r |cffab|r" << "A |cffab|r" << true;
        QTest::newRow("short run, left-over cut") << "x|cffab|r |cff112233ok|r" << "xcff112233ok|r" << true;
        // A start with no end is still removed, with no log entry.
        QTest::newRow("left-over start") << "|cff112233Name" << "Name" << false;
        // A start cut short by the end of the text is kept and logged.
        QTest::newRow("short left-over") << "Name|cff12" << "Name|cff12" << true;
        // "[B]|R" is removed whole, leaving the single blank that followed it.
        QTest::newRow("bold marker") << "Big[B]|R end" << "Big end" << false;
        // Three or more blanks in a row come down to two.
        QTest::newRow("three blanks") << "a   b" << "a  b" << false;
        QTest::newRow("five blanks") << "a     b" << "a  b" << false;
        QTest::newRow("line break") << "One.|nTwo." << "One.\nTwo." << false;
        QTest::newRow("textures") << "|TInterface\\Icons\\A:16|tA and |TB:0|tB" << "A and B" << false;
        // A texture escape with no closing |t is kept.
        QTest::newRow("unclosed texture") << "Name |TInterface\\Icons\\A" << "Name |TInterface\\Icons\\A" << false;
        QTest::newRow("upper-case run") << "|cFFFF0000Red|r text" << "Red text" << false;
        QTest::newRow("upper-case left-over start") << "|cFF112233Name" << "Name" << false;
        // The texture inside the run goes with the run, leaving the blank before Hot.
        QTest::newRow("texture inside a run") << "|cffff0000|TIcon:12|t Hot|r" << " Hot" << false;
        // Titles and notes as add-ons publish them.
        QTest::newRow("two coloured words") << "|cff39ff6bRaid|r|cff2de2e6Tools|r" << "RaidTools" << false;
        // None of the three starts is closed, and all three are removed.
        QTest::newRow("runs left open") << "|cff33ffccpf|cffffffffQuest |cffcccccc[Octo DB+]" << "pfQuest [Octo DB+]"
                                        << false;
        // An |r with no run open stays; the later run's start is still removed, but its own |r is
        // then kept.
        QTest::newRow("end before any start stops the runs")
            << "Loot rules.|n|r|cff1f1d1eby Someone|r" << "Loot rules.\n|rby Someone|r" << false;
        QTest::newRow("run then a colon") << "|cff7fd4ffGlass|r Panel: GearScore" << "Glass Panel: GearScore" << false;
        QTest::newRow("marker after a run start") << "|cffe6cc80Big Bags[B]|R" << "Big Bags" << false;
        QTest::newRow("marker inside a run") << "|cffe6cc80Big[B]|R Bags|r" << "Big Bags" << false;
        // The game takes "|C" and "|R" as it takes "|c" and "|r".
        QTest::newRow("upper-case end") << "|cff00ccff团队工具BOSS技能预警[2.09]|R" << "团队工具BOSS技能预警[2.09]" << false;
        QTest::newRow("upper-case start and end") << "|CFFFF0000Red|R and |Cff00ff00green|r" << "Red and green"
                                                  << false;
        QTest::newRow("upper-case end of a note")
            << "|cffffd200首领技能|R预警, |cFF00FF00语音|R提示" << "首领技能预警, 语音提示" << false;
        // Upper-case forms follow the lower-case rules: an unmatched |R stays, and a short |C run
        // is kept and logged.
        QTest::newRow("upper-case end with no run open") << "Tools[2.09]|R" << "Tools[2.09]|R" << false;
        QTest::newRow("upper-case short run") << "|Cab|R" << "|Cab|R" << true;
        // A closed run's removal joins "|" and a letter into a new escape.
        QTest::newRow("escape made by a removal") << "||cff00ff00rest|r" << "|rest" << false;
        // Here the removal leaves |c12345678x|r, a complete new run, which is removed in turn,
        // leaving x.
        QTest::newRow("start made by a removal") << "||cff00ff00c12345678x|r|r" << "x" << false;
    }

    void formatText()
    {
        QFETCH(QString, input);
        QFETCH(QString, output);
        QFETCH(bool, logged);
        // The part of the log read after the call, past the earlier length, is what this call
        // logged.
        const QString before = logText();
        QCOMPARE(AddonsClass::formatAddonsText(input), output);
        const QString added = logText().mid(before.size());
        QCOMPARE(added.contains(QStringLiteral("去除插件颜色代码异常")), logged);
    }

    // Texts far longer than any real one, each with many runs: the removal must stay one pass
    // and pair them as the short ones are paired.
    void formatLongText_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        // 50,000 runs; each colour is i as six hex digits, so the codes go from |cff000000 to
        // |cff00c34f.
        constexpr int kRuns = 50000;
        QString nested;
        QString distinct;
        QString open;
        QString words;
        for (int i = 0; i < kRuns; ++i) {
            const QString colour = QStringLiteral("|cff%1").arg(i, 6, 16, QLatin1Char('0'));
            nested += colour;
            distinct += colour + QStringLiteral("w|r ");
            open += colour + u'w';
            words += QStringLiteral("w ");
        }
        // nested puts every start first, then the text, then every end.
        nested += QStringLiteral("inside") + QString(QStringLiteral("|r")).repeated(kRuns);
        QTest::newRow("nested runs") << nested << "inside";
        QTest::newRow("runs of distinct colours") << distinct << words;
        // In open no run is ever closed, so only the w's remain.
        QTest::newRow("starts left open") << open << QString(QStringLiteral("w")).repeated(kRuns);
        QTest::newRow("upper-case ends") << QString(distinct).replace(QLatin1String("|r"), QLatin1String("|R")) << words;
        // 50,000 blanks between a and b still come down to two.
        QTest::newRow("blanks") << QStringLiteral("a") + QString(kRuns, u' ') + u'b' << "a  b";
    }

    void formatLongText()
    {
        QFETCH(QString, input);
        QFETCH(QString, output);
        QCOMPARE(AddonsClass::formatAddonsText(input), output);
    }

    // A bad code is logged once, with the code, not with the whole text it stands in; a
    // table of contents full of them is logged once too.
    void formatLogsTheBadCode()
    {
        const QString message = QStringLiteral("去除插件颜色代码异常");
        // Too short for its digits, and too short to be a left-over start.
        const QString text = QString(400000, u'x') + QStringLiteral("|cffab|r");
        QString before = logText();
        // The short code is left in place, so the text comes back unchanged.
        QCOMPARE(AddonsClass::formatAddonsText(text), text);
        QString added = logText().mid(before.size());
        QCOMPARE(added.count(message), 1);
        QVERIFY2(added.contains(QStringLiteral("|cffab|r")), qPrintable(added.left(2000)));
        // Under 10,000 characters are appended while the text holds 400,008, so the log carries
        // the code, not the text.
        QVERIFY2(added.size() < 10000, qPrintable(QString::number(added.size())));

        Addons record;
        before = logText();
        // 5,000 lines whose title is a bare |c|r, then notes holding a short start: one readToc
        // call must give one log entry.
        QVERIFY(AddonsClass::readToc(QByteArray("## Title: |c|r\n").repeated(5000) + "## Notes: |cffab\n", record));
        added = logText().mid(before.size());
        QCOMPARE(added.count(message), 1);
        // The short start in the notes is kept as written.
        QCOMPARE(record.notes, QStringLiteral("|cffab"));
    }

    void scanFolder()
    {
        GameFolder game;
        game.addon(QStringLiteral("WithToc"), GameFolder::toc({{"Title", "Shown"}, {"Author", "Me"}, {"Version", "1.2"}}))
            .addon(QStringLiteral("NoToc"), QByteArray())
            .addon(QStringLiteral("BlizzardX"))
            .addon(QStringLiteral("blizzardX"))
            .addon(QStringLiteral("Shared"))
            .shareMarker(QStringLiteral("Shared"), 41, 1700000000)
            .addon(QStringLiteral("BadTime"))
            .file(QStringLiteral("Interface/AddOns/BadTime/version2.txt"), "{\"id\": 42, \"time\": \"soon\"}")
            .file(QStringLiteral("Interface/AddOns/readme.txt"), "plain file");
        useClient(game);

        const auto out = loadAddonsNow(true);
        QVERIFY(out);
        QVERIFY(out->error.isEmpty());
        const AddonsListRef list = out->list;
        // Six entries: WithToc, NoToc, blizzardX, Shared, BadTime and the loose file readme.txt.
        QCOMPARE(list->size(), 6);
        // BlizzardX is left out, while blizzardX, differing only in case, is listed.
        QVERIFY(!byName(list, QStringLiteral("BlizzardX")));
        QVERIFY(byName(list, QStringLiteral("blizzardX")));

        // First the records with a table of contents, then the rest.
        const QStringList order = dirnames(list);
        const QSet<QString> second{QStringLiteral("NoToc"), QStringLiteral("readme.txt")};
        // NoToc and the loose file, the two entries without a table of contents, take the last two
        // places in either order.
        QVERIFY(second.contains(order.at(4)) && second.contains(order.at(5)));

        const AddonsRef withToc = byName(list, QStringLiteral("WithToc"));
        QCOMPARE(withToc->title, QStringLiteral("Shown"));
        QCOMPARE(withToc->author, QStringLiteral("Me"));
        QCOMPARE(withToc->version, QStringLiteral("1.2"));
        QCOMPARE(withToc->state, 2);
        QCOMPARE(withToc->path, game.path(QStringLiteral("Interface/AddOns/WithToc")));
        const AddonsRef file = byName(list, QStringLiteral("readme.txt"));
        QCOMPARE(file->title, QStringLiteral("readme.txt"));
        QCOMPARE(file->state, 0);
        QCOMPARE(byName(list, QStringLiteral("Shared"))->id, 41);
        QCOMPARE(byName(list, QStringLiteral("Shared"))->time, 1700000000);
        // In BadTime's marker the time is a string, so it reads as 0 while the id 42 is kept.
        QCOMPARE(byName(list, QStringLiteral("BadTime"))->id, 42);
        QCOMPARE(byName(list, QStringLiteral("BadTime"))->time, 0);

        // Unforced: the stored list itself, with no rescan.
        game.addon(QStringLiteral("Later"));
        const auto again = loadAddonsNow(false);
        QVERIFY(again);
        // An unforced load hands back the same list object that was stored, and the path-keyed map
        // holds that object too, so Later is not in it.
        QCOMPARE(again->list.get(), list.get());
        QCOMPARE(AddonsClass::addonsClientPathMap().value(game.exePath()).get(), list.get());
        // A forced load builds a new list object, which now includes Later.
        const auto forced = loadAddonsNow(true);
        QVERIFY(forced && forced->list.get() != list.get());
        QVERIFY(byName(forced->list, QStringLiteral("Later")));
    }

    void releaseTocs_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("own");     // the release's suffixes, in the order it tries them
        QTest::addColumn<QString>("foreign");     // a suffix of another release only
        // V114 and V114b share these four suffixes in this order.
        const QStringList classic{"-Classic", "_Vanilla", "-Vanilla", "_Classic"};
        QTest::newRow("1.14.2") << int(ClientType::V114) << classic << "-BCC";
        QTest::newRow("1.14.2, second value") << int(ClientType::V114b) << classic << "_Wrath";
        QTest::newRow("2.5.3") << int(ClientType::V253) << QStringList{"-BCC", "_TBC", "-TBC", "_BCC"} << "-Classic";
        QTest::newRow("3.4.3") << int(ClientType::V343) << QStringList{"-WOTLKC", "_Wrath", "-Wrath", "_WOTLKC"}
                               << "_TBC";
        // Releases with no suffix list read only the plain file; their foreign row uses a suffix
        // of a release that has one.
        QTest::newRow("1.12.1") << int(ClientType::V112) << QStringList() << "-Classic";
        QTest::newRow("community 1.12.1") << int(ClientType::Turtle) << QStringList() << "_Vanilla";
        QTest::newRow("2.4.3") << int(ClientType::V243) << QStringList() << "-BCC";
        QTest::newRow("3.3.5") << int(ClientType::V335) << QStringList() << "-WOTLKC";
    }

    void releaseTocs()
    {
        QFETCH(int, type);
        QFETCH(QStringList, own);
        QFETCH(QString, foreign);
        // Every file written here parses, so its title and version show which file was read: the
        // plain one gives "(client not supported)" and 0, a release file its own suffix.
        const QByteArray fallback("## Title: Quests (client not supported)\n## Version: 0\n");
        auto releaseToc = [](const QString& which) {
            return QStringLiteral("## Title: Quests %1\n## Version: 9.%1\n").arg(which).toUtf8();
        };
        GameFolder game;
        auto tocFile = [&game](const QString& folder, const QString& suffix, const QByteArray& bytes) {
            game.file(QStringLiteral("Interface/AddOns/%1/%1%2.toc").arg(folder, suffix), bytes);
        };
        // Every suffix the release accepts, alone and beside the fallback; each other
        // release's suffix alone; the first suffix beating the later ones.
        for (qsizetype i = 0; i < own.size(); ++i) {
            // BothN has the plain file beside the release one; OnlyN is made with empty bytes, so
            // its release file stands alone.
            game.addon(QStringLiteral("Both%1").arg(i), fallback);
            tocFile(QStringLiteral("Both%1").arg(i), own.at(i), releaseToc(own.at(i)));
            game.addon(QStringLiteral("Only%1").arg(i), QByteArray());
            tocFile(QStringLiteral("Only%1").arg(i), own.at(i), releaseToc(own.at(i)));
        }
        game.addon(QStringLiteral("Plain"), fallback);
        // Foreign holds only another release's file, so it counts as having none.
        game.addon(QStringLiteral("Foreign"), QByteArray());
        tocFile(QStringLiteral("Foreign"), foreign, releaseToc(foreign));
        // AllOwn holds every own suffix, and the first in the release's order must win.
        game.addon(QStringLiteral("AllOwn"), fallback);
        for (const QString& suffix : own)
            tocFile(QStringLiteral("AllOwn"), suffix, releaseToc(suffix));
        // The release's file is the one read, even when it cannot be.
        game.addon(QStringLiteral("Broken"), fallback);
        if (!own.isEmpty())
            tocFile(QStringLiteral("Broken"), own.first(), QByteArray("## Title: \xFF\xFE\n"));

        const Scanned<AddonsList> scanned =
            AddonsClass::scanAddonsFolder(game.path(QStringLiteral("Interface/AddOns")), type);
        QVERIFY(scanned.ok());
        // The scan returns the list by value; wrapping it gives byName and dirnames the shared ref
        // they take.
        const auto list = std::make_shared<AddonsList>(scanned.value);
        auto expect = [&](const QString& folder, const QString& title, const QString& version, int state) {
            const AddonsRef record = byName(list, folder);
            QVERIFY2(record, qPrintable(folder));
            QCOMPARE(record->title, title);
            QCOMPARE(record->version, version);
            QCOMPARE(record->state, state);
            QCOMPARE(record->path, game.path(QStringLiteral("Interface/AddOns/") + folder));
        };
        const QString fallbackTitle = QStringLiteral("Quests (client not supported)");
        for (qsizetype i = 0; i < own.size(); ++i) {
            expect(QStringLiteral("Both%1").arg(i), QStringLiteral("Quests ") + own.at(i), QStringLiteral("9.") + own.at(i), 2);
            expect(QStringLiteral("Only%1").arg(i), QStringLiteral("Quests ") + own.at(i), QStringLiteral("9.") + own.at(i), 2);
        }
        expect(QStringLiteral("Plain"), fallbackTitle, QStringLiteral("0"), 2);
        expect(QStringLiteral("Foreign"), QStringLiteral("Foreign"), QString(), 0);
        if (own.isEmpty()) {
            expect(QStringLiteral("AllOwn"), fallbackTitle, QStringLiteral("0"), 2);
            expect(QStringLiteral("Broken"), fallbackTitle, QStringLiteral("0"), 2);
        } else {
            expect(QStringLiteral("AllOwn"), QStringLiteral("Quests ") + own.first(), QStringLiteral("9.") + own.first(), 2);
            expect(QStringLiteral("Broken"), QStringLiteral("Broken"), QString(), 0);
        }
        // Unrecognised folders come last.
        const QStringList order = dirnames(list);
        // Foreign always ends the list; Broken joins it only when the release has suffixes, since
        // otherwise its plain file is read.
        const qsizetype unrecognised = own.isEmpty() ? 1 : 2;
        for (qsizetype i = order.size() - unrecognised; i < order.size(); ++i)
            QVERIFY2(order.at(i) == QLatin1String("Foreign") || order.at(i) == QLatin1String("Broken"),
                     qPrintable(order.join(',')));
        // BothN and OnlyN for each suffix, plus Plain, Foreign, AllOwn and Broken: 12 records for
        // four suffixes, 4 for none.
        QCOMPARE(list->size(), 2 * own.size() + 4);
    }

    // The client's release reaches the scan, and a list read for one release is not served
    // to another that names the same client.
    void releaseOfTheCurrentClient()
    {
        GameFolder game(QStringLiteral("WowClassic.exe"));
        game.addon(QStringLiteral("Quests"), GameFolder::toc({{"Title", "Quests fallback"}}))
            .file(QStringLiteral("Interface/AddOns/Quests/Quests-BCC.toc"), GameFolder::toc({{"Title", "Quests BCC"}}))
            .file(QStringLiteral("Interface/AddOns/Quests/Quests_Wrath.toc"), GameFolder::toc({{"Title", "Quests Wrath"}}));
        setCurrentClientVersionType(ClientType::V253);
        // Both releases' store keys name the same executable, so only the current type tells their
        // lists apart.
        Store::getInstance().setString(StoreKeys::clientPath_253, game.exePath());
        Store::getInstance().setString(StoreKeys::clientPath_343, game.exePath());
        auto out = loadAddonsNow(true);
        QVERIFY(out && out->error.isEmpty());
        QCOMPARE(byName(out->list, QStringLiteral("Quests"))->title, QStringLiteral("Quests BCC"));
        const AddonsListRef bcc = out->list;
        out = loadAddonsNow(false);
        QVERIFY(out);
        QCOMPARE(out->list.get(), bcc.get());

        setCurrentClientVersionType(ClientType::V343);
        out = loadAddonsNow(false);
        QVERIFY(out);
        // Same path, other type: the stored V253 list is not served, and a V343 scan reads the
        // _Wrath file.
        QVERIFY(out->list.get() != bcc.get());
        QCOMPARE(byName(out->list, QStringLiteral("Quests"))->title, QStringLiteral("Quests Wrath"));
        // The path-keyed map now holds the V343 list for this executable.
        QCOMPARE(AddonsClass::addonsClientPathMap().value(game.exePath()).get(), out->list.get());
        // The current type is process-wide, so it is set back to V112 for the tests that follow.
        setCurrentClientVersionType(ClientType::V112);
    }

    void noClient()
    {
        // The spy is made before both loads, so the single notice matched below shows that the
        // empty path raised none.
        NoticeWatch notices;
        setCurrentClientVersionType(ClientType::V112);
        Store::getInstance().setString(StoreKeys::clientPath_112, QString());
        auto out = loadAddonsNow(true);
        QVERIFY(out && out->list->isEmpty() && out->error.isEmpty());

        QTemporaryDir dir;
        const QString missing = dir.path() + QStringLiteral("/Wow.exe");
        Store::getInstance().setString(StoreKeys::clientPath_112, missing);
        out = loadAddonsNow(true);
        QVERIFY(out && out->list->isEmpty() && out->error.isEmpty());
        // A path that does not exist gives no error text either, only a notice naming it;
        // QTRY_COMPARE keeps running events until the notice list matches.
        QTRY_COMPARE(notices.texts(), QStringList{QStringLiteral("未找到对应客户端路径:") + missing});
        // Neither the missing path nor an empty one gets a map entry.
        QVERIFY(!AddonsClass::addonsClientPathMap().contains(missing));
        QVERIFY(!AddonsClass::addonsClientPathMap().contains(QString()));
    }

    void onlineCheck()
    {
        TwoHosts hosts;
        GameFolder game;
        // A and B share id 7 at time 100, C has 9 at 300, E has 11 at 5, and D has no marker; the
        // answer knows 9 at 300 and 7 at 200.
        game.addon(QStringLiteral("A")).shareMarker(QStringLiteral("A"), 7, 100)
            .addon(QStringLiteral("B")).shareMarker(QStringLiteral("B"), 7, 100)
            .addon(QStringLiteral("C")).shareMarker(QStringLiteral("C"), 9, 300)
            .addon(QStringLiteral("D"))
            .addon(QStringLiteral("E")).shareMarker(QStringLiteral("E"), 11, 5);
        useClient(game);
        hosts.primary.on(kCheckPath, FakeReply::json(shares({share(9, "Nine", 300), share(7, "Seven", 200)})));

        const auto scanned = loadAddonsNow(true);
        QVERIFY(scanned);
        const auto out = checkNow();
        QVERIFY(out);
        // The check marks the records of the list already loaded and returns that same object.
        QCOMPARE(out->list.get(), scanned->list.get());

        const auto request = hosts.primary.lastRequest();
        QVERIFY(request);
        QCOMPARE(request->path, kCheckPath);
        QStringList sent;
        // Every multipart part is named share2_ids and holds one id.
        for (const FakePart& part : request->parts) {
            QCOMPARE(part.name, QStringLiteral("share2_ids"));
            sent << QString::fromUtf8(part.content);
        }
        QStringList expected;
        for (const AddonsRef& record : *out->list) {
            if (record->id)
                expected << QString::number(record->id);
        }
        // One part for each record with a non-zero id, in list order; duplicates are sent as they
        // are, so 7 appears twice.
        QCOMPARE(sent, expected);
        QCOMPARE(sent.count(QStringLiteral("7")), 2);

        const AddonsList& list = *out->list;
        const qsizetype a = list.indexOf(byName(out->list, QStringLiteral("A")));
        const qsizetype b = list.indexOf(byName(out->list, QStringLiteral("B")));
        // A and B carry the same id; which of them comes first is taken from the list, and only
        // that one is primary.
        const AddonsRef first = list.at(std::min(a, b));
        const AddonsRef later = list.at(std::max(a, b));
        QVERIFY(first->online && later->online);
        QVERIFY(first->primary);
        QVERIFY(!later->primary);
        QCOMPARE(first->title, QStringLiteral("Seven"));
        // The earlier holder takes the remote title; its marker time 100 against the remote 200
        // gives update 1, while C's matching 300 gives 0.
        QCOMPARE(first->update, 1);
        QCOMPARE(first->remote.value(QStringLiteral("download_num")).toInt(), 3);

        const AddonsRef c = byName(out->list, QStringLiteral("C"));
        QVERIFY(c->online);
        QCOMPARE(c->update, 0);
        const AddonsRef e = byName(out->list, QStringLiteral("E"));
        QVERIFY(!e->online);
        // E's id is not in the answer: it is offline, yet still primary, with its title unchanged.
        QVERIFY(e->primary);
        QCOMPARE(e->title, QStringLiteral("E"));
        QVERIFY(!byName(out->list, QStringLiteral("D"))->online);

        // Marks stay when a later answer knows nothing.
        hosts.primary.on(kCheckPath, FakeReply::json(shares({})));
        const auto again = checkNow();
        QVERIFY(again);
        // first and later are the same record objects as before, so these checks see the second
        // answer leave their marks in place.
        QVERIFY(!later->primary && first->online && first->update == 1);
    }

    void onlineCheckWithoutIds()
    {
        TwoHosts hosts;
        GameFolder game;
        game.addon(QStringLiteral("Plain"));
        useClient(game);
        hosts.primary.on(kCheckPath, FakeReply::json(shares({})));
        // With no ids to ask about, one request still goes out, multipart with no parts.
        const auto out = checkNow();
        QVERIFY(out);
        QCOMPARE(hosts.primary.requestCountTo(kCheckPath), 1);
        QVERIFY(hosts.primary.lastRequest()->parts.isEmpty());
        QVERIFY(hosts.primary.lastRequest()->header("Content-Type").startsWith("multipart/form-data"));
    }

    void onlineCheckFailure_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("code 500") << 0;
        QTest::newRow("status 502") << 1;
        QTest::newRow("not json") << 2;
        QTest::newRow("dropped") << 3;
    }

    void onlineCheckFailure()
    {
        QFETCH(int, kind);
        // kind picks one of these replies: an error code in the body, HTTP 502, an HTML body, or a
        // dropped connection.
        const QList<FakeReply> replies = {FakeReply::json(shares({share(7, "Seven", 200)}, 500)),
                                          FakeReply::withStatus(502, "{}"), FakeReply::bytes("<html>", "text/html"),
                                          FakeReply::drop()};
        const FakeReply reply = replies.at(kind);
        TwoHosts hosts;
        GameFolder game;
        game.addon(QStringLiteral("A")).shareMarker(QStringLiteral("A"), 7, 100);
        useClient(game);
        hosts.primary.on(kCheckPath, reply);
        const auto out = checkNow();
        // Each failure still calls back, with no error text and the record left offline under its
        // folder name.
        QVERIFY(out);
        QVERIFY(out->error.isEmpty());
        QCOMPARE(out->list->size(), 1);
        QVERIFY(!out->list->at(0)->online);
        QCOMPARE(out->list->at(0)->title, QStringLiteral("A"));
        // At least one request is required; the exact count is not pinned.
        QVERIFY(hosts.primary.requestCountTo(kCheckPath) >= 1);
    }

    void removeByName()
    {
        GameFolder game;
        game.addon(QStringLiteral("Keep")).addon(QStringLiteral("Gone"));
        QTemporaryDir outside;
        QVERIFY(QDir().mkpath(outside.path() + QStringLiteral("/Dev")));
        QFile source(outside.path() + QStringLiteral("/Dev/Dev.lua"));
        QVERIFY(source.open(QIODevice::WriteOnly));
        source.write("work in progress");
        source.close();
        // Linked is a symlink to a folder outside the game, whose file must survive the link's
        // removal.
        QVERIFY(QFile::link(outside.path() + QStringLiteral("/Dev"), game.path(QStringLiteral("Interface/AddOns/Linked"))));
        useClient(game);
        const auto scanned = loadAddonsNow(true);
        QVERIFY(scanned);
        QCOMPARE(scanned->list->size(), 3);

        auto done = waitRemoval([](RemovalCallback cb) {
            AddonsClass::removeFromAddonsDirname(QStringLiteral("Gone"), nullptr, std::move(cb));
        });
        QVERIFY(done && done->first);
        QVERIFY(!QFileInfo::exists(game.path(QStringLiteral("Interface/AddOns/Gone"))));
        QVERIFY(QFileInfo::exists(game.path(QStringLiteral("Interface/AddOns/Keep"))));
        // The removal edits the list loaded earlier in place, so the scanned list loses Gone
        // without a reload.
        QVERIFY(!byName(scanned->list, QStringLiteral("Gone")));
        QCOMPARE(scanned->list->size(), 2);

        done = waitRemoval([](RemovalCallback cb) {
            AddonsClass::removeFromAddonsDirname(QStringLiteral("Linked"), nullptr, std::move(cb));
        });
        QVERIFY(done && done->first);
        QVERIFY(!QFileInfo(game.path(QStringLiteral("Interface/AddOns/Linked"))).isSymLink());
        QVERIFY(!QFileInfo::exists(game.path(QStringLiteral("Interface/AddOns/Linked"))));
        // Removing the link deletes only the link; the file in the target folder stays.
        QVERIFY(QFileInfo::exists(outside.path() + QStringLiteral("/Dev/Dev.lua")));
        QCOMPARE(scanned->list->size(), 1);

        // A name that is not one plain folder name never reaches the AddOns folder itself.
        done = waitRemoval([](RemovalCallback cb) {
            AddonsClass::removeFromAddonsDirname(QString(), nullptr, std::move(cb));
        });
        QVERIFY(done && !done->first && !done->second.isEmpty());
        QVERIFY(QFileInfo::exists(game.path(QStringLiteral("Interface/AddOns/Keep"))));
    }

    // Names that are not UTF-8 (GBK bytes kept by an unpacking tool): such an add-on is
    // listed with its bytes, shown with U+FFFD, its table of contents read; deleting it, or an
    // add-on holding such a file, removes the folder whole.
    void namesThatAreNotUtf8()
    {
        GameFolder game;
        game.addon(QStringLiteral("Keep")).addon(QStringLiteral("Holder"));
        // Paths are built as raw bytes and made with POSIX calls, so the names on disk are exactly
        // these bytes.
        const QByteArray addons = QFile::encodeName(game.path(QStringLiteral("Interface/AddOns")));
        const QByteArray raw = addons + "/\xcb\xb5\xc3\xf7";
        const QByteArray rawToc = raw + "/\xcb\xb5\xc3\xf7.toc";
        const QByteArray rawChild = addons + "/Holder/\xcb\xb5\xc3\xf7.txt";
        QVERIFY(::mkdir(raw.constData(), 0755) == 0);
        for (const QByteArray& file : {rawToc, rawChild}) {
            const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            QVERIFY(fd >= 0);
            // 28 bytes: "## Title: GBK\n" and "## Version: 3\n" are 14 each.
            QVERIFY(::write(fd, "## Title: GBK\n## Version: 3\n", 28) == 28);
            ::close(fd);
        }
        // Names the temporary folder's own clean-up cannot spell either.
        const auto cleanUp = qScopeGuard([&] {
            ::unlink(rawChild.constData());
            ::unlink(rawToc.constData());
            ::rmdir(raw.constData());
        });
        useClient(game);
        const auto scanned = loadAddonsNow(true);
        QVERIFY(scanned);
        // nameFromNative gives the QString the list uses for these bytes; nativeName turns the
        // record's path back into exactly the bytes on disk.
        const QString carried = nameFromNative("\xcb\xb5\xc3\xf7");
        const AddonsRef gbk = byName(scanned->list, carried);
        QVERIFY2(gbk, qPrintable(dirnames(scanned->list).join(", ")));
        QCOMPARE(nativeName(gbk->path), raw);
        QCOMPARE(gbk->state, 2);
        QCOMPARE(gbk->title, QStringLiteral("GBK"));
        QCOMPARE(gbk->version, QStringLiteral("3"));

        auto done = waitRemoval([&carried](RemovalCallback cb) {
            AddonsClass::removeFromAddonsDirname(carried, nullptr, std::move(cb));
        });
        QVERIFY(done && done->first);
        struct stat st;
        // lstat fails once the folder is gone, and it does not follow links.
        QVERIFY(::lstat(raw.constData(), &st) != 0);
        QVERIFY(!byName(scanned->list, carried));

        done = waitRemoval([](RemovalCallback cb) {
            AddonsClass::removeFromAddonsDirname(QStringLiteral("Holder"), nullptr, std::move(cb));
        });
        QVERIFY(done && done->first);
        QVERIFY(::lstat((addons + "/Holder").constData(), &st) != 0);
        QVERIFY(!byName(scanned->list, QStringLiteral("Holder")));
        // Keep is untouched; the scope guard's unlink and rmdir calls then find their paths
        // already gone and have no effect.
        QVERIFY(::lstat((addons + "/Keep").constData(), &st) == 0);
    }

    // A folder without a table of contents shows its name, carried bytes as U+FFFD.
    void nameShownWithoutToc()
    {
        GameFolder game;
        // Only the directory is made, with no table of contents inside.
        const QByteArray raw = QFile::encodeName(game.path(QStringLiteral("Interface/AddOns"))) + "/Bad\xff\xfe";
        QVERIFY(QDir().mkpath(game.path(QStringLiteral("Interface/AddOns"))));
        QVERIFY(::mkdir(raw.constData(), 0755) == 0);
        const auto cleanUp = qScopeGuard([&] { ::rmdir(raw.constData()); });
        useClient(game);
        const auto scanned = loadAddonsNow(true);
        QVERIFY(scanned);
        const AddonsRef bad = byName(scanned->list, nameFromNative("Bad\xff\xfe"));
        QVERIFY(bad);
        QCOMPARE(bad->state, 0);
        // Each of the two bytes that are not UTF-8 shows as one U+FFFD in the title.
        QCOMPARE(bad->title, QStringLiteral("Bad\uFFFD\uFFFD"));
    }

    void removeByShareId()
    {
        TwoHosts hosts;
        GameFolder game;
        // Add-ons A and B and the texture TexSeven carry id 7; TexBroken's marker is not JSON and
        // TexPlain has none.
        game.addon(QStringLiteral("A")).shareMarker(QStringLiteral("A"), 7, 100)
            .addon(QStringLiteral("B")).shareMarker(QStringLiteral("B"), 7, 100)
            .addon(QStringLiteral("Other")).shareMarker(QStringLiteral("Other"), 8, 100)
            .texture(QStringLiteral("TexSeven")).shareMarker(QStringLiteral("Interface/TexSeven"), 7, 100)
            .texture(QStringLiteral("TexEight")).shareMarker(QStringLiteral("Interface/TexEight"), 8, 100)
            .texture(QStringLiteral("TexBroken"))
            .file(QStringLiteral("Interface/TexBroken/version2.txt"), "not json")
            .texture(QStringLiteral("TexPlain"));
        useClient(game);
        const auto scanned = loadAddonsNow(true);
        QVERIFY(scanned);

        // Offline records keep their folders; texture folders go by their marker alone.
        auto done = waitRemoval([](RemovalCallback cb) { AddonsClass::removeFromAddonsByShare2Id(7, nullptr, std::move(cb)); });
        QVERIFY(done && done->first);
        // Before any check the records are offline, so A, B and Other stay listed and on disk,
        // while TexSeven, which the list does not hold, is removed.
        QCOMPARE(scanned->list->size(), 3);
        QVERIFY(QFileInfo::exists(game.path(QStringLiteral("Interface/AddOns/A"))));
        QVERIFY(!QFileInfo::exists(game.path(QStringLiteral("Interface/TexSeven"))));
        QVERIFY(QFileInfo::exists(game.path(QStringLiteral("Interface/TexEight"))));
        QVERIFY(QFileInfo::exists(game.path(QStringLiteral("Interface/TexBroken"))));
        QVERIFY(QFileInfo::exists(game.path(QStringLiteral("Interface/TexPlain"))));

        // The check marks ids 7 and 8 online, so the next removal of 7 reaches the add-on folders
        // too.
        hosts.primary.on(kCheckPath, FakeReply::json(shares({share(7, "Seven", 100), share(8, "Eight", 100)})));
        QVERIFY(checkNow());
        done = waitRemoval([](RemovalCallback cb) { AddonsClass::removeFromAddonsByShare2Id(7, nullptr, std::move(cb)); });
        QVERIFY(done && done->first);
        // Both holders of 7 leave disk and list; Other, holding 8, stays.
        QCOMPARE(dirnames(scanned->list), QStringList{QStringLiteral("Other")});
        QVERIFY(!QFileInfo::exists(game.path(QStringLiteral("Interface/AddOns/A"))));
        QVERIFY(!QFileInfo::exists(game.path(QStringLiteral("Interface/AddOns/B"))));
        QVERIFY(QFileInfo::exists(game.path(QStringLiteral("Interface/AddOns/Other"))));
    }

    void cache()
    {
        TwoHosts hosts;
        hosts.primary.on(kCheckPath, FakeReply::json(shares({share(7, "Seven", 200)})));
        GameFolder game;
        game.addon(QStringLiteral("A")).shareMarker(QStringLiteral("A"), 7, 100);
        GameFolder other;
        other.addon(QStringLiteral("Z"));
        // The V243 client is set first and marked for refresh while it is current, then V112 is;
        // as the end of the test shows, a mark applies to the current type only.
        useClient(other, ClientType::V243);
        AddonsCache::setAddonsCacheListRefreshTrue();
        useClient(game);
        AddonsCache::setAddonsCacheListRefreshTrue();

        const auto first = cacheNow();
        QVERIFY(first);
        QVERIFY(byName(first->list, QStringLiteral("A"))->online);
        QCOMPARE(AddonsClass::addonsClientPathMap().value(game.exePath()).get(), first->list.get());
        game.addon(QStringLiteral("New"));
        const auto second = cacheNow();
        QVERIFY(second);
        // The cached list comes back as the same object, without New and without a second check
        // request.
        QCOMPARE(second->list.get(), first->list.get());
        QVERIFY(!byName(second->list, QStringLiteral("New")));
        QCOMPARE(hosts.primary.requestCountTo(kCheckPath), 1);

        // The other type fills its own list.
        setCurrentClientVersionType(ClientType::V243);
        // V243 has no cached list yet, so it scans the other folder and checks once more.
        const auto otherList = cacheNow();
        QVERIFY(otherList && byName(otherList->list, QStringLiteral("Z")));
        QCOMPARE(hosts.primary.requestCountTo(kCheckPath), 2);

        // Switching back and forth rescans nothing.
        setCurrentClientVersionType(ClientType::V112);
        // Each type keeps its own list, and switching between them costs no request.
        QCOMPARE(cacheNow()->list.get(), first->list.get());
        setCurrentClientVersionType(ClientType::V243);
        QCOMPARE(cacheNow()->list.get(), otherList->list.get());
        QCOMPARE(hosts.primary.requestCountTo(kCheckPath), 2);

        // The mark drops the current type only.
        setCurrentClientVersionType(ClientType::V112);
        // A mark while V112 is current: the next call scans again (New appears) and checks again,
        // while V243 still returns its old list.
        AddonsCache::setAddonsCacheListRefreshTrue();
        const auto refreshed = cacheNow();
        QVERIFY(refreshed && refreshed->list.get() != first->list.get());
        QVERIFY(byName(refreshed->list, QStringLiteral("New")));
        QCOMPARE(hosts.primary.requestCountTo(kCheckPath), 3);
        setCurrentClientVersionType(ClientType::V243);
        QCOMPARE(cacheNow()->list.get(), otherList->list.get());
        QCOMPARE(hosts.primary.requestCountTo(kCheckPath), 3);
    }

    void cacheOverlappingCalls()
    {
        TwoHosts hosts;
        // The answer waits 300 ms, so both calls below are made while the first fill is still out.
        hosts.primary.on(kCheckPath, FakeReply::json(shares({})).delayed(300));
        GameFolder game;
        game.addon(QStringLiteral("A")).shareMarker(QStringLiteral("A"), 7, 100);
        useClient(game);
        AddonsCache::setAddonsCacheListRefreshTrue();

        std::optional<AddonsListRef> one;
        std::optional<AddonsListRef> two;
        AddonsCache::addonsCacheList(nullptr, [&](const AddonsListRef& list, const QString&) { one = list; });
        AddonsCache::addonsCacheList(nullptr, [&](const AddonsListRef& list, const QString&) { two = list; });
        // Both callers get the same list object from one request.
        QTRY_VERIFY_WITH_TIMEOUT(one && two, 15000);
        QCOMPARE(one->get(), two->get());
        QCOMPARE(hosts.primary.requestCountTo(kCheckPath), 1);
        QCOMPARE(cacheNow()->list.get(), one->get());

        // A mark during a fill keeps that fill's list out of the cache.
        AddonsCache::setAddonsCacheListRefreshTrue();
        std::optional<AddonsListRef> during;
        AddonsCache::addonsCacheList(nullptr, [&](const AddonsListRef& list, const QString&) { during = list; });
        // Waits until the fill's check request has reached the host, so the next mark lands during
        // the fill.
        QVERIFY(hosts.primary.waitForRequestsTo(kCheckPath, 2, 15000));
        AddonsCache::setAddonsCacheListRefreshTrue();
        QTRY_VERIFY_WITH_TIMEOUT(during.has_value(), 15000);
        const auto after = cacheNow();
        QVERIFY(after);
        // The caller during the fill still got a list, but it was not cached; the next call filled
        // again with a third request.
        QVERIFY(after->list.get() != during->get());
        QCOMPARE(hosts.primary.requestCountTo(kCheckPath), 3);
    }

    void destroyedCallerHearsNothing()
    {
        GameFolder game;
        game.addon(QStringLiteral("A"));
        useClient(game);
        bool called = false;
        auto* context = new QObject;
        // The callback is tied to context, and its captures are locals of this test.
        AddonsClass::loadAddons(true, context, [&](const AddonsListRef&, const QString&) { called = true; });
        // Deleted at once, before the scan can finish.
        delete context;
        // The scan still lands in the map for every other holder.
        QTRY_VERIFY_WITH_TIMEOUT(AddonsClass::addonsClientPathMap().contains(game.exePath()), 15000);
        // Runs pending events once more, so a late callback would have had its chance before the
        // check.
        QCoreApplication::processEvents();
        QVERIFY(!called);
    }
};

// A QCoreApplication main: the tests need an event loop but no GUI.
QTEST_GUILESS_MAIN(TestAddons)
#include "tst_addons.moc"
