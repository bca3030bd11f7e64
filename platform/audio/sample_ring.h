#pragma once
// Hands float samples between a driver's real-time callback and a thread of
// ours without a lock: one writer, one reader, a fixed ring allocated up
// front. The real-time side calls Notify after its turn (a semaphore post,
// which never blocks); the other side sleeps in WaitForNotify.
#include <semaphore.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <vector>

namespace audio {

class SampleRing {
 public:
  // Holds at least `capacity` samples.
  explicit SampleRing(size_t capacity) : data_(std::bit_ceil(std::max<size_t>(capacity, 2))) {
    sem_init(&notified_, 0, 0);
  }
  ~SampleRing() { sem_destroy(&notified_); }
  SampleRing(const SampleRing&) = delete;
  SampleRing& operator=(const SampleRing&) = delete;

  size_t Capacity() const { return data_.size(); }
  size_t Readable() const {
    return write_.load(std::memory_order_acquire) - read_.load(std::memory_order_acquire);
  }
  size_t Writable() const { return Capacity() - Readable(); }

  // Writer: copies in as many of `count` samples as fit (null: silence) and
  // returns how many.
  size_t Write(const float* samples, size_t count) {
    const size_t write = write_.load(std::memory_order_relaxed);
    count = std::min(count, Capacity() - (write - read_.load(std::memory_order_acquire)));
    const size_t mask = Capacity() - 1;
    for (size_t done = 0; done < count;) {
      const size_t at = (write + done) & mask;
      const size_t n = std::min(count - done, Capacity() - at);
      if (samples) {
        std::memcpy(&data_[at], samples + done, n * sizeof(float));
      } else {
        std::memset(&data_[at], 0, n * sizeof(float));
      }
      done += n;
    }
    write_.store(write + count, std::memory_order_release);
    return count;
  }

  // Reader: copies out up to `count` samples and returns how many.
  size_t Read(float* samples, size_t count) {
    const size_t read = read_.load(std::memory_order_relaxed);
    count = std::min(count, write_.load(std::memory_order_acquire) - read);
    const size_t mask = Capacity() - 1;
    for (size_t done = 0; done < count;) {
      const size_t at = (read + done) & mask;
      const size_t n = std::min(count - done, Capacity() - at);
      std::memcpy(samples + done, &data_[at], n * sizeof(float));
      done += n;
    }
    read_.store(read + count, std::memory_order_release);
    return count;
  }

  // Reader, while the writer is stopped: forgets what is waiting.
  void Clear() { read_.store(write_.load(std::memory_order_acquire), std::memory_order_release); }

  void Notify() { sem_post(&notified_); }
  // Returns after a Notify (or several) or after `milliseconds`, measured on
  // the monotonic clock: a wall clock stepped back does not stretch the wait.
  void WaitForNotify(int milliseconds) {
    timespec until;
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    until.tv_sec += milliseconds / 1000 + until.tv_nsec / 1000000000L;
    until.tv_nsec %= 1000000000L;
    while (sem_clockwait(&notified_, CLOCK_MONOTONIC, &until) != 0 && errno == EINTR) {
    }
    // Posts that piled up meanwhile are one wake-up.
    while (sem_trywait(&notified_) == 0) {
    }
  }

 private:
  std::vector<float> data_;
  // Counts of samples written and read since the start; their difference is
  // what waits.
  std::atomic<size_t> write_{0};
  std::atomic<size_t> read_{0};
  sem_t notified_;
};

}  // namespace audio
