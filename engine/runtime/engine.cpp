/*
 * Puts the engine's process-wide parts into their starting state and clears them again on
 * destruction, with one flag held in between so that a second Engine cannot reset them under the
 * first.
 */
#include "engine/runtime/engine.h"

#include <stdexcept>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/world.h"
#include "engine/json/json.h"
#include "engine/ui/event_system.h"
#include "engine/ui/layout.h"

namespace engine {

namespace {
bool running = false;
}  // namespace

Engine::Engine(const EngineOptions& options) {
    if (running) throw std::logic_error("an Engine is running already");
    running = true;
    if (options.echoLog) log::setEcho(*options.echoLog);
    log::clear();
    json::releaseParsers();
    resources::setRoot(options.resources);  // which empties the resource cache
    audio::clearClipCache();
    audio::openOfflineDevice(options.audioRate > 0 ? options.audioRate : 48000, options.audioChannels);
    if (options.audioRate <= 0) audio::closeDevice();  // the default output, no device chosen
    ui::resetLayout();
    World::reset();
    if (options.ui) ui::install();
}

Engine::~Engine() {
    World::reset();
    ui::resetLayout();
    audio::closeDevice();
    audio::clearClipCache();
    resources::clearCache();
    json::releaseParsers();
    log::closeFile();
    // Cleared last, so that the constructor refuses a new Engine until the whole shut-down is
    // done.
    running = false;
}

}  // namespace engine
