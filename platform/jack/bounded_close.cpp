#include "platform/jack/bounded_close.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace jack {

bool CloseWithin(std::chrono::milliseconds bound, std::function<void()> close) {
  struct Shared {
    std::mutex mutex;
    std::condition_variable done;
    bool closed = false;
  };
  auto shared = std::make_shared<Shared>();
  // Detached: one left waiting on its server is never joined.
  std::thread([shared, close = std::move(close)]() mutable {
    close();
    close = nullptr;  // what it owned goes before the caller is told
    std::lock_guard lock(shared->mutex);
    shared->closed = true;
    shared->done.notify_all();
  }).detach();
  std::unique_lock lock(shared->mutex);
  return shared->done.wait_for(lock, bound, [&shared] { return shared->closed; });
}

}  // namespace jack
