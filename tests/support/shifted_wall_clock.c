// The wall clock of shifted_wall_clock.h. Defined in the test executable,
// or preloaded into a program (LD_PRELOAD), these take the place of the C
// library's for every library the process loads; the real ones are found
// next in the search order. Preloaded, the shift is read from the file that
// LV_WALL_CLOCK_SHIFT_FILE names: its first line, in seconds, read again at
// every call, so a test steps the program's clock by writing it.
#define _GNU_SOURCE
#include "shifted_wall_clock.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <stdatomic.h>
#include <stddef.h>
#include <stdlib.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

static _Atomic int64_t shiftSeconds = 0;
static _Atomic int stepAfterRead = 0;

static int64_t FileShift(void) {
  static const char* path = NULL;
  static _Atomic int looked = 0;
  if (!atomic_load(&looked)) {
    path = getenv("LV_WALL_CLOCK_SHIFT_FILE");
    atomic_store(&looked, 1);
  }
  if (path == NULL) return 0;
  const int file = open(path, O_RDONLY | O_CLOEXEC);
  if (file < 0) return 0;
  char text[32] = {0};
  const ssize_t got = read(file, text, sizeof text - 1);
  close(file);
  return got > 0 ? strtoll(text, NULL, 10) : 0;
}

typedef int (*ClockGettime)(clockid_t, struct timespec*);

static ClockGettime RealClockGettime(void) {
  static _Atomic(ClockGettime) real = NULL;
  ClockGettime found = atomic_load(&real);
  if (found == NULL) {
    found = (ClockGettime)dlsym(RTLD_NEXT, "clock_gettime");
    atomic_store(&real, found);
  }
  return found;
}

void LvShiftWallClock(int64_t seconds) {
  atomic_store(&stepAfterRead, 0);
  atomic_store(&shiftSeconds, seconds);
}

void LvStepWallClockBackAfterNextRead(int64_t seconds) {
  atomic_store(&shiftSeconds, seconds);
  atomic_store(&stepAfterRead, 1);
}

int clock_gettime(clockid_t id, struct timespec* now) {
  const int result = RealClockGettime()(id, now);
  if (result == 0 && (id == CLOCK_REALTIME || id == CLOCK_REALTIME_COARSE)) {
    now->tv_sec += (time_t)(atomic_load(&shiftSeconds) + FileShift());
    if (atomic_exchange(&stepAfterRead, 0)) atomic_store(&shiftSeconds, 0);
  }
  return result;
}

int gettimeofday(struct timeval* now, void* zone) {
  (void)zone;
  struct timespec wall;
  if (clock_gettime(CLOCK_REALTIME, &wall) != 0) return -1;
  now->tv_sec = wall.tv_sec;
  now->tv_usec = (suseconds_t)(wall.tv_nsec / 1000);
  return 0;
}

time_t time(time_t* now) {
  struct timespec wall;
  if (clock_gettime(CLOCK_REALTIME, &wall) != 0) return (time_t)-1;
  if (now != NULL) *now = wall.tv_sec;
  return wall.tv_sec;
}
