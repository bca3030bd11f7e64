#include "sample_ring.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// One thread writes a counting sequence in uneven blocks, as a device's
// callback does, and wakes the other, which reads it back in blocks of
// another size: every sample arrives once, in order, across the ring's
// wrap, with neither side taking a lock.
TEST(SampleRing, HandsEverySampleOnceInOrderBetweenTwoThreads) {
  audio::SampleRing ring(1000);  // rounded up to 1024
  ASSERT_EQ(ring.Capacity(), 1024u);
  constexpr size_t kTotal = 200000;
  std::thread writer([&] {
    std::vector<float> block(333);
    for (size_t next = 0; next < kTotal;) {
      const size_t n = std::min(block.size(), kTotal - next);
      for (size_t i = 0; i < n; ++i) block[i] = static_cast<float>(next + i);
      size_t written = 0;
      while (written < n) {
        written += ring.Write(block.data() + written, n - written);
        ring.Notify();
        if (written < n) std::this_thread::yield();
      }
      next += n;
    }
  });
  std::vector<float> read(256);
  size_t expected = 0;
  bool inOrder = true;
  while (expected < kTotal) {
    const size_t n = ring.Read(read.data(), read.size());
    if (n == 0) ring.WaitForNotify(50);
    for (size_t i = 0; i < n; ++i) inOrder = inOrder && read[i] == static_cast<float>(expected + i);
    expected += n;
  }
  writer.join();
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(ring.Readable(), 0u);
}

TEST(SampleRing, WritesWhatFitsSilenceForNullAndClearForgets) {
  audio::SampleRing ring(8);
  const float ones[12] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(ring.Write(ones, 6), 6u);
  EXPECT_EQ(ring.Write(nullptr, 6), 2u) << "only the room left";
  EXPECT_EQ(ring.Writable(), 0u);
  float out[8];
  ASSERT_EQ(ring.Read(out, 8), 8u);
  EXPECT_EQ(out[5], 1.0f);
  EXPECT_EQ(out[6], 0.0f);
  ring.Write(ones, 5);
  ring.Clear();
  EXPECT_EQ(ring.Readable(), 0u);
  EXPECT_EQ(ring.Read(out, 8), 0u);
}

}  // namespace
