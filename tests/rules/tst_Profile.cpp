// SPDX-License-Identifier: GPL-3.0-or-later
#include "rules/Profile.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

using namespace zorelik;

// Checks that ProfileFile reads and writes INI files byte for byte as fixture files from another
// platform demand, and that malformed files and failed saves do no harm. Most tests build a
// ProfileFile from bytes, read or write keys in memory, and compare the value or `bytes()`; the
// disk is touched by `save` and by the ReadProfileString and WriteProfileString helpers. Reading
// back goes through a second object built from the first one's bytes, so the encoding is tested
// along with the lookup.
class ProfileTest : public QObject {
    Q_OBJECT
  private slots:
    void readsHandEditedFileLikeTheOtherPlatform();
    void readsFilesOfTheOtherPlatform();
    void writesTheSameBytesAsTheOtherPlatform();
    void editsLeaveOtherLinesAlone();
    void valuesReadBackExactly_data();
    void valuesReadBackExactly();
    void oddFilesReadSafely_data();
    void oddFilesReadSafely();
    void failedSaveLeavesOldFile();

  private:
    // A missing fixture aborts the run, because an empty array would look like a valid empty file
    // and give misleading failures.
    static QByteArray fixture(const char* name) {
        QFile f(QStringLiteral(ZORELIK_TEST_DATA "/") + QLatin1String(name));
        if (!f.open(QIODevice::ReadOnly)) qFatal("missing fixture %s", name);
        return f.readAll();
    }
};

void ProfileTest::readsHandEditedFileLikeTheOtherPlatform() {
    const ProfileFile file(fixture("hand-edited.INI"));
    const QString expected = QString::fromUtf8(fixture("hand-edited.expected.tsv"));
    const QString def = QStringLiteral("<default>");
    int checked = 0;
    // The first line of the table is skipped as its heading. The columns used are section, key,
    // length and value.
    for (const QString& line : expected.split(u'\n').mid(1)) {
        if (line.isEmpty()) continue;
        const QStringList col = line.split(u'\t');
        QCOMPARE(col.size(), 4);
        const QString value = file.read(col[0], col[1], def);
        QCOMPARE(value, col[3]);
        // The length column is compared just for keys that were found; a row that yields the
        // default has no stored value to measure.
        if (value != def) QCOMPARE(QString::number(value.size()), col[2]);
        ++checked;
    }
    // Guards against a table that is empty or cut short, with which the loop would pass having
    // compared little or nothing.
    QVERIFY(checked >= 8);
}

void ProfileTest::readsFilesOfTheOtherPlatform() {
    const ProfileFile three(fixture("three-rules.INI"));
    QCOMPARE(three.read(u"Scheduler", u"RightsAmount", {}), QStringLiteral("3"));
    // Section and key are given in lower case on purpose: lookup ignores case.
    QCOMPARE(
        three.read(u"scheduler", u"right1", {}),
        QStringLiteral("Утренний сигнал,T,0700-0715,0:1111100,1:/home/user/sounds/ring.wav,1:3;5,"
                       "1:/usr/bin/news-reader --min"));
    QCOMPARE(
        three.read(u"Scheduler", u"Right3", {}),
        QStringLiteral("Вечер - 2: кино; повтор,F,1930-2300,0:0000011,0,0,1:/usr/bin/player --list "
                       "\"Фильмы, вечер\" ; -x"));
    QCOMPARE(three.read(u"TVConfig", u"TVTitle", {}), QStringLiteral("TV Viewer"));

    const QByteArray longBytes = fixture("long-rule.INI");
    const ProfileFile longRule(longBytes);
    const QString rule = longRule.read(u"Scheduler", u"Right1", {});
    // A read returns at most 1023 characters, even when the line in the file is longer.
    QCOMPARE(rule.size(), 1023);
    QStringDecoder decode("windows-1251");
    const QString whole = decode(longBytes);
    // The file is in windows-1251 and the value is Unicode, so the bytes are decoded before
    // checking that the value is an unbroken piece of the file.
    QVERIFY(whole.contains(rule));
    // The same limit applies to the default: 2000 characters go in and 1023 come out.
    QCOMPARE(longRule.read(u"Scheduler", u"Missing", QString(2000, u'd')).size(), 1023);
}

void ProfileTest::writesTheSameBytesAsTheOtherPlatform() {
    // Key by key in save order, into nothing: the fresh file of the other platform.
    ProfileFile fresh;
    // The order of these writes matters, since new sections and keys are added in the order they
    // arrive and the result is compared byte by byte.
    fresh.write(u"Main", u"RingOnEvent", QStringLiteral("1"));
    fresh.write(u"Main", u"ScreenSaverOff", QStringLiteral("0"));
    fresh.write(u"TVConfig", u"TVPath", QString());
    fresh.write(u"TVConfig", u"TVTitle", QStringLiteral("XYZ"));
    fresh.write(u"Scheduler", u"RightsAmount", QStringLiteral("0"));
    QCOMPARE(fresh.bytes(), fixture("fresh.INI"));

    // Rewriting every key of a file with its own values changes no byte.
    const QByteArray original = fixture("three-rules.INI");
    ProfileFile three(original);
    for (const char* key : {"RightsAmount", "Right1", "Right2", "Right3"})
        three.write(u"Scheduler", QString::fromLatin1(key),
                    three.read(u"Scheduler", QString::fromLatin1(key), {}));
    // This must be the value the fixture already holds, or the comparison below would fail.
    three.write(u"Main", u"RingOnEvent", QStringLiteral("0"));
    QCOMPARE(three.bytes(), original);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.INI"));
    QVERIFY(three.save(path));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Reading the file back shows that `save` puts the same bytes on disk as `bytes()` returns.
    QCOMPARE(f.readAll(), original);
}

void ProfileTest::editsLeaveOtherLinesAlone() {
    ProfileFile file(fixture("hand-edited.INI"));
    // The heading keeps its own spelling, [main], although the call says MAIN.
    file.write(u"MAIN", u"ringonevent", QStringLiteral("1"));    // replaced in place
    file.write(u"Scheduler", u"Right3", QStringLiteral("new"));  // after the section's last line
    file.write(u"TVConfig", u"TVPath", QStringLiteral("/x"));
    file.write(u"New", u"K", QStringLiteral("v"));  // new section at the end
    // Lines the edits do not name must survive as they are: the opening comment, the blank line,
    // the second Right1, and Right2 without an equals sign. Right3 goes in before [Extra], not at
    // the end of the file.
    const QByteArray expected =
        "; settings edited by hand\r\n[main]\r\nringonevent=1\r\nScreenSaverOff=1 ; not a "
        "comment\r\n"
        "\r\n[TVConfig]\r\nTVPath=/x\r\nTVTitle=\r\n[SCHEDULER]\r\nrightsamount= 2\r\n"
        "Right1=First,T,0800-0900,0:1111111,0,0,1:/bin/true\r\n"
        "Right1=Second copy,T,0800-0900,0:1111111,0,0,1:/bin/false\r\nRight2\r\nRight3=new\r\n"
        "[Extra]\r\nKeep=me\r\n[New]\r\nK=v\r\n";
    QCOMPARE(file.bytes(), expected);
}

void ProfileTest::valuesReadBackExactly_data() {
    QTest::addColumn<QString>("value");
    QTest::newRow("cyrillic") << QStringLiteral("Будильник,T,0700-0715");
    // Blanks and quotes at the ends of a value are easily lost by a reader that trims, so the
    // write has to store them in a form that the read restores.
    QTest::newRow("blanks at the ends") << QStringLiteral("  padded  ");
    QTest::newRow("surrounding quotes") << QStringLiteral("\"Имя\",T,0:prog \"x y\"");
    QTest::newRow("single quotes") << QStringLiteral("'a'");
    QTest::newRow("one quote") << QStringLiteral("\"");
    QTest::newRow("semicolon and equals") << QStringLiteral("a=b; c");
    // A key with an empty value counts as present, so the read must give an empty string and not
    // the default.
    QTest::newRow("empty") << QString();
}

void ProfileTest::valuesReadBackExactly() {
    QFETCH(QString, value);
    ProfileFile file;
    file.write(u"S", u"K", value);
    QCOMPARE(ProfileFile(file.bytes()).read(u"S", u"K", QStringLiteral("default")), value);
}

void ProfileTest::oddFilesReadSafely_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("value");
    QTest::newRow("LF only") << QByteArray("[S]\nK=v\n") << QStringLiteral("v");
    // Saved by an editor that ends lines with CR alone: still lines, not one long line.
    QTest::newRow("CR only") << QByteArray("[A]\rX=1\r[S]\rK=v\r") << QStringLiteral("v");
    // The line ends are a CR, an LF, a CRLF that makes a blank line, and another CRLF; the last
    // line has none.
    QTest::newRow("CR, LF and CRLF mixed")
        << QByteArray("[A]\rX=1\n\r\n[S]\r\nK=v") << QStringLiteral("v");
    QTest::newRow("no final line end") << QByteArray("[S]\r\nK=v") << QStringLiteral("v");
    // The mark makes the file read as UTF-8, so the two bytes after K= become one letter instead
    // of two windows-1251 characters.
    QTest::newRow("UTF-8 byte-order mark")
        << QByteArray("\xEF\xBB\xBF[S]\r\nK=\xD0\xB4\r\n") << QStringLiteral("д");
    // A second mark (files joined by an editor) must not hide a section only until a save.
    QTest::newRow("byte-order mark inside a UTF-8 file")
        << QByteArray("\xEF\xBB\xBF[A]\r\n\xEF\xBB\xBF[S]\r\nK=v\r\n") << QStringLiteral("v");
    // The length is passed because a plain C string would stop at the first NUL.
    QTest::newRow("NUL bytes") << QByteArray("[S]\r\nX=\0\0\r\nK=v\r\n", 17) << QStringLiteral("v");
    // The heading [S lacks its closing bracket and still opens section S, so K is found.
    QTest::newRow("garbage") << QByteArray("\xFF\xFE\x98\x00[\r\n=\r\n[S\r\nK=v", 17)
                             << QStringLiteral("v");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("default");
    // Lookup stops at the first section with the name, here an empty one, and does not go on to
    // the later [s].
    QTest::newRow("key in a later duplicate section")
        << QByteArray("[S]\r\n[s]\r\nK=v\r\n") << QStringLiteral("default");
    QTest::newRow("key before any section") << QByteArray("K=v\r\n") << QStringLiteral("default");
}

void ProfileTest::oddFilesReadSafely() {
    QFETCH(QByteArray, bytes);
    ProfileFile file(bytes);
    QTEST(file.read(u"S", u"K", QStringLiteral("default")), "value");
    // What a write makes of it reads back.
    file.write(u"S", u"New", QStringLiteral("n"));
    // This must hold even for rows where S did not exist before, such as the empty file: the write
    // adds the section.
    QCOMPARE(ProfileFile(file.bytes()).read(u"S", u"New", {}), QStringLiteral("n"));
}

void ProfileTest::failedSaveLeavesOldFile() {
    QTemporaryDir dir;
    // `save` reports failure through its return value, and does not create the missing folder.
    QVERIFY(!ProfileFile().save(dir.filePath(QStringLiteral("missing-folder/a.INI"))));
    QVERIFY(!WriteProfileString(u"S", u"K", QStringLiteral("v"), dir.path()));  // a folder
    // No working file with ".saving" in its name may be left behind by a failed save; the check at
    // the end repeats this after a successful one.
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.saving*")}), QStringList());

    const QString path = dir.filePath(QStringLiteral("a.INI"));
    QVERIFY(WriteProfileString(u"S", u"K", QStringLiteral("v"), path));
    QCOMPARE(ReadProfileString(u"s", u"k", {}, path), QStringLiteral("v"));
    QCOMPARE(ReadProfileString(u"S", u"Missing", QStringLiteral("d"), path), QStringLiteral("d"));
    // A file that does not exist reads like one without the key: the default comes back.
    QCOMPARE(
        ReadProfileString(u"S", u"K", QStringLiteral("d"), dir.filePath(QStringLiteral("none"))),
        QStringLiteral("d"));
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.saving*")}), QStringList());
}

QTEST_APPLESS_MAIN(ProfileTest)
#include "tst_Profile.moc"
