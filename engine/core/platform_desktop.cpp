/*
 * Desktop side of the os functions: starts xdg-open as a child process and has no vibration.
 */
#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "engine/core/log.h"
#include "engine/core/platform_os.h"

extern char** environ;

namespace engine::platform::os {

// xdg-open with the address as one argument, never through a shell.
bool openInBrowser(const std::string& url) {
    std::string program = "xdg-open";
    // argv needs writable char pointers, hence the copies.
    std::string address = url;
    char* argv[] = {program.data(), address.data(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
    if (rc != 0) {
        log::warning("Cannot start xdg-open for \"" + url + "\"");
        return false;
    }
    // waitpid blocks until xdg-open exits, so a detached thread collects it; uncollected, each
    // child would stay a zombie.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

void vibrate() {}
std::string name() { return "Linux"; }
bool isAndroid() { return false; }

}  // namespace engine::platform::os
