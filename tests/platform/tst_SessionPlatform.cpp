// SPDX-License-Identifier: GPL-3.0-or-later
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
        struct Case {
            const char* name;
            const char* platform;  // QT_QPA_PLATFORM before; "-": unset
            const char* wayland;   // WAYLAND_DISPLAY
            const char* display;   // DISPLAY
            const char* chosen;    // QT_QPA_PLATFORM for the QApplication
            bool limited;          // it says what it cannot do there
        };
        const Case cases[] = {
            {"X11 session", "-", "-", ":0", "-", false},
            {"Wayland with Xwayland", "-", "wayland-1", ":1", "xcb", false},
            {"Wayland, no X server", "-", "wayland-1", "-", "wayland", true},
            {"Wayland, DISPLAY empty", "-", "wayland-1", "", "wayland", true},
            {"WAYLAND_DISPLAY empty", "-", "", ":0", "-", false},
            {"the user's Wayland, X offered", "wayland", "wayland-1", ":1", "wayland", false},
            {"the user's choice, X11", "offscreen", "-", ":0", "offscreen", false},
            {"an empty choice is none", "", "wayland-1", ":1", "xcb", false},
        };
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("wayland");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("limited");
        for (const Case& c : cases)
            QTest::newRow(c.name) << QString::fromUtf8(c.platform) << QString::fromUtf8(c.wayland)
                                  << QString::fromUtf8(c.display) << QString::fromUtf8(c.chosen)
                                  << c.limited;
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
