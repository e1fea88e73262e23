#pragma once
#include <string>

// Where the player's own data lives, per platform. The desktop keeps it in
// $XDG_DATA_HOME/galardex (default ~/.local/share/galardex) unless --data-dir names another
// folder; the browser in /data, a folder the browser keeps across launches (IndexedDB).
namespace engine::userdata {

// The folder, without a trailing slash; made on first use by whoever writes into it.
std::string dir();
// Another folder (--data-dir, the tests' scratch folders); "" goes back to the default.
void setDir(std::string folder);
// The default folder of this platform, from the environment as it is now.
std::string defaultDir();

// Starts bringing the folder's kept contents in (the browser reads them from IndexedDB,
// which takes a few frames; the desktop has them at once).
void mount();
// Whether the folder's kept contents are there to read.
bool ready();
// Makes what was written into the folder last across launches: the browser copies it to
// IndexedDB, one copy at a time, and again when more came meanwhile. The desktop's files
// last by themselves once synced.
void persist();
// Whether a copy that persist() started is still running.
bool persisting();

}  // namespace engine::userdata
