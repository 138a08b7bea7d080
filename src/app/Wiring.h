#pragma once

namespace zorelik {

class TForm1;
class TForm2;

// The scheduler, the signal and their adapters, owned for the whole run.
struct Core {};

// Before the main window's creation steps: the tick timer and the Esc key reach the core.
Core BuildCore(TForm1& form);
// Once both windows exist.
void WireWindows(Core& core, TForm1& form, TForm2& tv);

}  // namespace zorelik
