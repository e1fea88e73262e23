#include <emscripten.h>

#include "engine/core/user_data.h"

namespace engine::userdata {

namespace {
// The mount's state lives on the Module: 0 not mounted, 1 reading, 2 ready. A copy to
// IndexedDB runs one at a time; one asked for meanwhile runs after it.
EM_JS(void, mountData, (), {
    if (Module.galardexData) return;
    Module.galardexData = {state : 1, syncing : false, again : false};
    try {
        FS.mkdir('/data');
    } catch (e) {}
    FS.mount(IDBFS, {}, '/data');
    FS.syncfs(
        true, function(err) {
            if (err) console.warn('The kept data could not be read: ' + err);
            Module.galardexData.state = 2;
        });
});
EM_JS(int, dataState, (), { return Module.galardexData ? Module.galardexData.state : 0; });
EM_JS(void, syncData, (), {
    const d = Module.galardexData;
    if (!d || d.state != 2) return;
    if (d.syncing) {
        d.again = true;
        return;
    }
    d.syncing = true;
    const run = function() {
        FS.syncfs(
            false, function(err) {
                if (err) console.warn('The data could not be kept: ' + err);
                if (d.again) {
                    d.again = false;
                    run();
                    return;
                }
                d.syncing = false;
            });
    };
    run();
});
EM_JS(int, dataSyncing, (), { return Module.galardexData && Module.galardexData.syncing ? 1 : 0; });
}  // namespace

std::string defaultDir() { return "/data"; }
void mount() { mountData(); }
bool ready() { return dataState() == 2; }
void persist() { syncData(); }
bool persisting() { return dataSyncing() != 0; }

}  // namespace engine::userdata
