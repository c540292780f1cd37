/*
 * Fits width and height separately to the work area left after the window's frame, and asks for a
 * change only when one of them shrinks.
 */
#include <algorithm>

#include "orvel_platform/platform.h"

namespace orvel_platform {

namespace {
// Stops at zero, where unsigned subtraction would wrap to a huge size.
uint32_t minus(uint32_t a, uint32_t b) { return a > b ? a - b : 0; }
}  // namespace

StartPlan plan_start(bool wayland, uint32_t inner_w, uint32_t inner_h, uint32_t outer_w,
                     uint32_t outer_h, uint32_t work_w, uint32_t work_h, uint32_t min_w,
                     uint32_t min_h, uint32_t margin) {
  auto side = [&](uint32_t inner, uint32_t outer, uint32_t work, uint32_t min) {
    uint32_t frame = minus(outer, inner);
    uint32_t available = wayland ? minus(minus(work, margin), frame) : minus(work, frame);
    // Capping the minimum at the inner size keeps the window from growing: inner 500, minimum 600
    // and 400 available give max(500, 400) = 500.
    return std::max(std::min(min, inner), std::min(available, inner));
  };
  uint32_t w = side(inner_w, outer_w, work_w, min_w);
  uint32_t h = side(inner_h, outer_h, work_h, min_h);
  if (w == inner_w && h == inner_h) return {};
  return {wayland ? StartPlan::ResizeAndMaximise : StartPlan::ResizeAndCentre, w, h};
}

}  // namespace orvel_platform
