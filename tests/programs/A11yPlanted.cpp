// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's two windows as the program composes them, each with a control planted that no
// screen reader can name: a field without a name, and one inside the rule's group box, which Qt
// would call after the group's caption. The accessibility walk must find both.
#include "ui/EditorHarness.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("a11y_planted"));
    zorelik::test::EditorHarness h(zorelik::test::IniWithRules(
        {QStringLiteral("Утро,F,0700-0715,0:1111100,0,0,1:/bin/true")}));
    QWidget main;
    main.setWindowTitle(QStringLiteral("Зорелик v.1.03"));
    auto* box = new QVBoxLayout(&main);
    box->addWidget(&h.editor);
    box->addWidget(new QLineEdit(&main));  // planted: no name at all
    if (auto* group = h.editor.findChild<QGroupBox*>(QStringLiteral("GroupBox1")))
        (new QLineEdit(group))->move(2, 2);  // planted: the group's caption for a name
    main.show();
    h.tv->show();
    return app.exec();
}
