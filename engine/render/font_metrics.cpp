/*
 * Holds one process-wide font service pointer, not owned, null until setFonts() is called.
 */
#include "engine/render/font_metrics.h"

namespace engine::render {

namespace {
FontMetrics* gFonts = nullptr;
}  // namespace

void setFonts(FontMetrics* f) { gFonts = f; }
FontMetrics* fonts() { return gFonts; }

}  // namespace engine::render
