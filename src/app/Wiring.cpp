#include "app/Wiring.h"

#include "ui/MainForm.h"
#include "ui/TVConfigForm.h"

namespace zorelik {

Core BuildCore(TForm1& form) {
    // Until the signal takes Esc, Esc sends the window back to the tray.
    form.onEscape = [&form] { form.minimizeApplication(); };
    return {};
}

void WireWindows(Core&, TForm1&, TForm2&) {}

}  // namespace zorelik
