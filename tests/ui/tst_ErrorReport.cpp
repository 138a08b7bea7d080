// SPDX-License-Identifier: GPL-3.0-or-later
#include "rules/AppError.h"
#include "ui/ErrorReport.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <stdexcept>

using namespace zorelik;

// Checks how an error reaches the user: the wording of the message, the window title made from the
// executable's path, the Guarded wrapper that turns exceptions into reports, and the message box
// itself. The text and title tests are tables of input and expected output. The Guarded test
// collects reports through a sink, while the box test runs without one and answers the real modal
// box from a timer.
class ErrorReportTest : public QObject {
    Q_OBJECT
  private slots:
    // Runs after each test. The sink set in guardedReportsAndGoesOn refers to a list local to that
    // function, so it must not outlive it.
    void cleanup() { SetErrorReportSink({}); }

    void text_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        // The rows pin a rule on the last character's code: a full stop is added only when that
        // code is above the full stop's own, 0x2E.
        QTest::newRow("letter") << "'abc' is not a valid integer value"
                                << "'abc' is not a valid integer value.";
        QTest::newRow("cyrillic letter") << "Невозможно записать на /x/zorelik.INI"
                                         << "Невозможно записать на /x/zorelik.INI.";
        QTest::newRow("digit") << "code 7"
                               << "code 7.";
        QTest::newRow("closing bracket") << "failed (disk full)"
                                         << "failed (disk full)";
        QTest::newRow("exclamation") << "Stop!"
                                     << "Stop!";
        QTest::newRow("full stop") << "Done."
                                   << "Done.";
        // Hyphen (0x2D) and slash (0x2F) are the direct neighbours of the full stop, so these two
        // rows hold the exact boundary.
        QTest::newRow("hyphen, before the full stop") << "a -"
                                                      << "a -";
        QTest::newRow("slash, after the full stop") << "path /"
                                                    << "path /.";
        QTest::newRow("quote, before the full stop") << "'x'"
                                                     << "'x'";
        QTest::newRow("two blanks inside, full stop inside")
            << "Введено неверное значение.  Нажмите Esc для отмены изменений"
            << "Введено неверное значение.  Нажмите Esc для отмены изменений.";
        // There is no last character to look at, and no lone full stop may appear.
        QTest::newRow("empty") << ""
                               << "";
    }
    void text() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(ErrorReportText(message), shown);
    }

    void title_data() {
        QTest::addColumn<QString>("exePath");
        QTest::addColumn<QString>("title");
        QTest::newRow("plain") << "/usr/bin/zorelik"
                               << "zorelik";
        QTest::newRow("capitals") << "/opt/ZORELIK"
                                  << "Zorelik";
        // Only the letters after the first are lowered; the first is not raised to a capital.
        QTest::newRow("first kept as it is") << "/opt/zORELIK"
                                             << "zorelik";
        // The cut is at the first dot; a cut at the last one would leave "Zorelik.v1.03".
        QTest::newRow("cut before the first dot") << "/home/u/Zorelik.v1.03.bin"
                                                  << "Zorelik";
        // Folders must be removed before the cut, or the dot in "u.d" would end the name early.
        QTest::newRow("dot in a folder only") << "/home/u.d/app.x/Zor"
                                              << "Zor";
        QTest::newRow("cyrillic") << "/opt/ЗОРЕЛИК.EXE"
                                  << "Зорелик";
        QTest::newRow("one letter") << "/opt/Z"
                                    << "Z";
    }
    void title() {
        QFETCH(QString, exePath);
        QFETCH(QString, title);
        QCOMPARE(ApplicationTitle(exePath), title);
    }

    // Every kind of error ends the handler, reaches the report and lets the caller go on.
    void guardedReportsAndGoesOn() {
        QStringList shown;
        SetErrorReportSink([&](const QString& t) { shown << t; });
        bool after = false;
        Guarded([] { throw AppError(QStringLiteral("'' is not a valid integer value")); });
        Guarded([] { throw std::runtime_error("out of memory"); });
        Guarded([&] { after = true; });
        // Both messages end in a letter, so the sink gets each with its full stop added, in the
        // order thrown. The third call throws nothing and adds nothing.
        QCOMPARE(shown, (QStringList{"'' is not a valid integer value.", "out of memory."}));
        QVERIFY(after);
    }

    // The real box: stop icon, the title as caption, the message with its full stop, only OK.
    void realBox() {
        QString caption, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        int buttons = 0;
        // ShowErrorReport does not return while the modal box is open, so the probe is queued
        // first and runs inside the box's own event loop.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            caption = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = static_cast<int>(box->buttons().size());
            // The click ends the box and lets ShowErrorReport return. Everything to be checked is
            // copied before it, because the box may be gone afterwards.
            box->button(QMessageBox::Ok)->click();
        });
        ShowErrorReport(QStringLiteral("Нет доступных таймеров"));
        QCOMPARE(caption, ApplicationTitle(QCoreApplication::applicationFilePath()));
        QCOMPARE(caption, QStringLiteral("ui_errorreport"));  // this test program's own name
        QCOMPARE(text, QStringLiteral("Нет доступных таймеров."));
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(buttons, 1);
    }
};

QTEST_MAIN(ErrorReportTest)
#include "tst_ErrorReport.moc"
