// The readers' arithmetic on the timestamps a file gives: a damaged or
// foreign file can give any 64-bit value, or none (AV_NOPTS_VALUE, the most
// negative value), against a stream start above 0. Built with the
// undefined-behaviour checks, so a wrapped subtraction fails here.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "ffmpeg_support.h"

namespace media::ffmpeg {
namespace {

constexpr AVRational kNinetyKilohertz{1, 90000};
constexpr AVRational kFrameAt25{1, 25};

TEST(Timestamps, AMissingOrUnrepresentableTimestampPlacesNothing) {
  struct Case {
    int64_t timestamp, start;
    AVRational from, to;
    std::optional<int64_t> placed;
  } cases[] = {
      {96000 + 3600 * 7, 96000, kNinetyKilohertz, kFrameAt25, 7},      // the eighth frame after the start
      {96000 + 1799, 96000, kNinetyKilohertz, kFrameAt25, 0},          // rounds to the nearest frame
      {96000 + 1800, 96000, kNinetyKilohertz, kFrameAt25, 1},
      {96000 - 3600, 96000, kNinetyKilohertz, kFrameAt25, -1},         // before the start
      {AV_NOPTS_VALUE, 96000, kNinetyKilohertz, kFrameAt25, std::nullopt},  // a packet without a timestamp
      {AV_NOPTS_VALUE, 0, kFrameAt25, kFrameAt25, std::nullopt},
      {INT64_MIN + 1, 96000, kNinetyKilohertz, kFrameAt25, std::nullopt},  // the difference wraps
      {INT64_MAX, -96000, kNinetyKilohertz, kFrameAt25, std::nullopt},
      {INT64_MAX, 0, kFrameAt25, kNinetyKilohertz, std::nullopt},  // the rescaled value doesn't fit
      {INT64_MAX, 0, kFrameAt25, kFrameAt25, INT64_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.timestamp << " since " << c.start);
    EXPECT_EQ(RescaleSince(c.timestamp, c.start, c.from, c.to), c.placed);
  }
}

TEST(Timestamps, APositionPastTheRangeHoldsAtItsEnd) {
  EXPECT_EQ(TimestampAfter(96000, 7, kFrameAt25, kNinetyKilohertz), 96000 + 3600 * 7);
  EXPECT_EQ(TimestampAfter(INT64_MAX - 10, 7, kFrameAt25, kNinetyKilohertz), INT64_MAX);
  EXPECT_EQ(TimestampAfter(0, INT64_MAX, kFrameAt25, kNinetyKilohertz), INT64_MAX);
  EXPECT_EQ(TimestampAfter(INT64_MIN + 5, -7, kFrameAt25, kNinetyKilohertz), INT64_MIN + 1);  // never "missing"
}

}  // namespace
}  // namespace media::ffmpeg
