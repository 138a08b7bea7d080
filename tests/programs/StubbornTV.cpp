// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in TV program that will not close: it refuses every polite close request (the
// window manager's close box, WM_DELETE_WINDOW) and says so on stdout, one line each.
//   zorelik_stubborn_tv TITLE

#include <QApplication>
#include <QCloseEvent>
#include <QWidget>
#include <cstdio>

namespace {

class Stubborn : public QWidget {
  protected:
    void closeEvent(QCloseEvent* e) override {
        e->ignore();
        std::printf("refused\n");
        std::fflush(stdout);
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Stubborn w;
    w.setWindowTitle(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("TV"));
    w.resize(200, 100);
    w.show();
    std::printf("shown %llu\n", static_cast<unsigned long long>(w.winId()));
    std::fflush(stdout);
    return app.exec();
}
