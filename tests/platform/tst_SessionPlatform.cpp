// The platform the program picks for itself from the session's variables, and what it hands on.
#include "platform/linux/SessionPlatform.h"

#include <QtTest>

using namespace zorelik;

namespace {

const char* const Names[] = {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"};

// Sets the three variables ("-" leaves one unset) for one case, and puts them back after it.
class SessionVariables {
  public:
    explicit SessionVariables(const QStringList& values) {
        for (int i = 0; i < 3; ++i) {
            saved_[i] = qgetenv(Names[i]);
            wasSet_[i] = qEnvironmentVariableIsSet(Names[i]);
            if (values[i] == u"-")
                qunsetenv(Names[i]);
            else
                qputenv(Names[i], values[i].toUtf8());
        }
    }
    ~SessionVariables() {
        for (int i = 0; i < 3; ++i) {
            if (wasSet_[i])
                qputenv(Names[i], saved_[i]);
            else
                qunsetenv(Names[i]);
        }
    }

  private:
    QByteArray saved_[3];
    bool wasSet_[3] = {};
};

QString Platform() {
    return qEnvironmentVariableIsSet("QT_QPA_PLATFORM") ? qEnvironmentVariable("QT_QPA_PLATFORM")
                                                        : QStringLiteral("-");
}

}  // namespace

class SessionPlatformTest : public QObject {
    Q_OBJECT
  private slots:
    void choice_data() {
        QTest::addColumn<QString>("platform");  // QT_QPA_PLATFORM before, "-": unset
        QTest::addColumn<QString>("wayland");   // WAYLAND_DISPLAY
        QTest::addColumn<QString>("display");   // DISPLAY
        QTest::addColumn<QString>("chosen");    // QT_QPA_PLATFORM for the QApplication
        QTest::newRow("X11 session") << "-"
                                     << "-"
                                     << ":0"
                                     << "-";
        QTest::newRow("Wayland with Xwayland") << "-"
                                               << "wayland-1"
                                               << ":1"
                                               << "xcb";
        QTest::newRow("Wayland, no X server") << "-"
                                              << "wayland-1"
                                              << "-"
                                              << "wayland";
        QTest::newRow("Wayland, DISPLAY empty") << "-"
                                                << "wayland-1"
                                                << ""
                                                << "wayland";
        QTest::newRow("WAYLAND_DISPLAY empty") << "-"
                                               << ""
                                               << ":0"
                                               << "-";
        QTest::newRow("the user's choice") << "wayland"
                                           << "wayland-1"
                                           << ":1"
                                           << "wayland";
        QTest::newRow("the user's choice, X11") << "offscreen"
                                                << "-"
                                                << ":0"
                                                << "offscreen";
        QTest::newRow("an empty choice is none") << ""
                                                 << "wayland-1"
                                                 << ":1"
                                                 << "xcb";
    }
    void choice() {
        QFETCH(QString, platform);
        QFETCH(QString, wayland);
        QFETCH(QString, display);
        QFETCH(QString, chosen);
        SessionVariables session({platform, wayland, display});
        SessionPlatform p;
        p.choose();
        QCOMPARE(Platform(), chosen);
        // The programs it starts see the session as it was, and a user's choice stays.
        p.settle(chosen == u"wayland" ? "wayland" : "xcb");
        QCOMPARE(Platform(), p.chose() ? QStringLiteral("-") : platform);
        QTEST(p.waylandOnly(), "limited");
    }
};

QTEST_GUILESS_MAIN(SessionPlatformTest)
#include "tst_SessionPlatform.moc"
