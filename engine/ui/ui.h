#pragma once
// Every control's header at once, for code written before the controls had headers of their own.
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/dissolve.h"
#include "engine/ui/draw.h"
#include "engine/ui/draw_parts.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/event.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/layout.h"
#include "engine/ui/mask.h"
#include "engine/ui/scroll_occlusion.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/scroll_snap.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

// What the controls' users found here before.
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/description.h"
#include "engine/core/input.h"
#include "engine/core/object.h"
#include "engine/core/resources.h"
#include "engine/ui/text_layout.h"
