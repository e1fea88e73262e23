#pragma once

namespace engine::time {
float deltaTime();          // this frame's duration in seconds
double sinceStart();        // game time since the engine started, in seconds
float fixedDeltaTime();     // 0.02
long long frameCount();     // frames run so far
}  // namespace engine::time
