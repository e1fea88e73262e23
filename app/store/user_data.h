#pragma once
#include <memory>
#include <string>

#include "app/collection/store.h"

namespace app {

// The player's data file: collection.db in the platform's user-data folder.
std::string collectionFile();
// A store on that file, written the platform's way (a writer thread, or after the frame in
// the browser, whose kept folder it starts bringing in).
std::unique_ptr<collection::Store> openUserStore();

// --export FILE and --import FILE: the player's data written to or read from a file without
// a window; the exit code (0 done, 1 it could not, 2 a refused file).
int exportUserData(const std::string& file);
int importUserData(const std::string& file, bool replace);

}  // namespace app
