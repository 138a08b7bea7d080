// SPDX-License-Identifier: GPL-3.0-or-later
// Splitting a launch's parameter text into arguments, as a POSIX shell splits words.
#include "platform/linux/ShellWords.h"

#include <QTest>

using zorelik::SplitShellWords;

class ShellWordsTest : public QObject {
    Q_OBJECT
  private slots:
    void split_data();
    void split();
};

// Most texts are raw strings, so their backslashes and quotes reach the splitter exactly as they
// stand here.
void ShellWordsTest::split_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("words");
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("blanks only") << " \t \n" << QStringList{};
    QTest::newRow("plain words") << "  -a   b\tc " << QStringList{"-a", "b", "c"};
    QTest::newRow("double quotes keep blanks") << R"("a b"  c)" << QStringList{"a b", "c"};
    QTest::newRow("single quotes are literal")
        << R"('a \" $x' b)" << QStringList{R"(a \" $x)", "b"};
    // Quotes start a word even with nothing inside, unlike blanks alone, which give no words.
    QTest::newRow("empty quoted words") << R"("" '')" << QStringList{"", ""};
    // Only an unquoted blank ends a word: a, then b c, then d are glued into "ab cd".
    QTest::newRow("quotes join a word") << R"(a"b c"'d')" << QStringList{"ab cd"};
    QTest::newRow("backslash escapes a blank") << R"(a\ b c)" << QStringList{"a b", "c"};
    // An unquoted backslash vanishes and keeps the next character, so a path written this way
    // loses its separator; the next row doubles it to keep one.
    QTest::newRow("backslash before a letter") << R"(c:\a.txt)" << QStringList{"c:a.txt"};
    QTest::newRow("doubled backslash") << R"(c:\\a.txt)" << QStringList{R"(c:\a.txt)"};
    // Inside double quotes the backslash goes only before characters special there, such as " and
    // $; before the d of dir it stays.
    QTest::newRow("backslash in double quotes")
        << R"("a\"b" "\$x" "c:\dir")" << QStringList{R"(a"b)", "$x", R"(c:\dir)"};
    // With nothing after it to escape, the backslash is kept as text.
    QTest::newRow("trailing backslash") << R"(a\)" << QStringList{R"(a\)"};
    // This is an ordinary string: ab, a backslash, a real newline, cd. Both middle characters
    // disappear.
    QTest::newRow("backslash-newline joins") << "ab\\\ncd" << QStringList{"abcd"};
    QTest::newRow("nothing else is special")
        << "; | & $HOME `id` * ~ > x"
        << QStringList{";", "|", "&", "$HOME", "`id`", "*", "~", ">", "x"};
    QTest::newRow("unclosed double quote runs to the end")
        << R"(a "b c)" << QStringList{"a", "b c"};
    QTest::newRow("unclosed single quote runs to the end") << "a 'b c" << QStringList{"a", "b c"};
    // Guillemets are ordinary characters, not quotes, so the blank between them still splits.
    QTest::newRow("Cyrillic") << "«Привет, мир» файл.txt"
                              << QStringList{"«Привет,", "мир»", "файл.txt"};
}

void ShellWordsTest::split() {
    QFETCH(QString, text);
    QFETCH(QStringList, words);
    QCOMPARE(SplitShellWords(text), words);
}

QTEST_GUILESS_MAIN(ShellWordsTest)
#include "tst_ShellWords.moc"
