#pragma once
// Animations of notes held for days or weeks. A patch counts the time since
// its note began in 64-bit milliseconds and turns it into an angle in double,
// wrapped to one turn before it becomes a float: the step per frame after a
// month is then the step of the first minute, and no count wraps.
#include <cmath>
#include <cstdint>
#include <numbers>

namespace lv {

// `radians` as the same angle within one turn (sign kept, so any angle
// already within a turn is returned as it is).
inline float WrappedAngle(double radians) { return float(std::fmod(radians, 2 * std::numbers::pi)); }

// A value that grows with time and is not periodic, folded back and forth
// between -limit and limit (a triangle wave): it keeps its speed and turns
// round where a float would no longer tell one frame from the next.
inline float FoldedValue(double value, double limit) {
  const double t = std::fmod(value + limit, 4 * limit);
  const double folded = (t < 0 ? t + 4 * limit : t) - limit;  // [-limit, 3 * limit)
  return float(folded <= limit ? folded : 2 * limit - folded);
}

}  // namespace lv
