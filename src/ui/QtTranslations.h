// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QCoreApplication;

namespace zorelik {

// Qt's own Russian texts (the file dialog, the standard buttons, the context menus), from the
// system's Qt translations. False, and the English texts stay, when they are not installed.
bool InstallQtTranslations(QCoreApplication& app);

}  // namespace zorelik
