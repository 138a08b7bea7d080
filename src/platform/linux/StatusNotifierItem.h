#pragma once

namespace zorelik {

// Whether this process shows its tray icon as a StatusNotifierItem on the session bus (Qt
// chooses that over an XEmbed tray when a StatusNotifierItem host is registered at start). Such
// hosts send one activation for a left click and no double click.
bool ShowsStatusNotifierItem();

}  // namespace zorelik
