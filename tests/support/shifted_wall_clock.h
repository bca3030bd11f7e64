#pragma once
// Shifts this process's wall clock as NTP or the user stepping it would, without
// touching the machine's: a test executable built with shifted_wall_clock.c
// reads CLOCK_REALTIME (and its coarse form), gettimeofday and time moved by
// the shift. The kernel's own clock is not moved, so a timed wait made on a
// wall-clock deadline read while the shift was +N s lasts N s longer: stepping
// the shift from +N back to 0 during a wait is the clock stepped back by N.
// The monotonic clocks are left alone.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void LvShiftWallClock(int64_t seconds);
// Shifts the wall clock by `seconds` for the next read only, and back to 0
// right after it: a deadline made from that read lies `seconds` ahead of the
// kernel's clock, as one made just before the clock stepped back by as much.
void LvStepWallClockBackAfterNextRead(int64_t seconds);

#ifdef __cplusplus
}
#endif
