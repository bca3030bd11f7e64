#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "platform/jack/server_probe.h"
#include "platform/jack/server_watch.h"
#include "support/dummy_jack_server.h"
#include "support/pipewire_test_server.h"

namespace {

// Counts the watch's calls for one life.
struct LossCount {
  std::mutex mutex;
  std::condition_variable changed;
  int calls = 0;

  std::function<void()> Listener() {
    return [this] {
      std::lock_guard lock(mutex);
      ++calls;
      changed.notify_all();
    };
  }
  bool WaitForCall() {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(30), [&] { return calls > 0; });
  }
  int Calls() {
    std::lock_guard lock(mutex);
    return calls;
  }
};

// A server answers while it runs and not once it is killed; the watch tells
// its loss once, leaves the dead life alone on Release, and joins the server
// started again under a new life. `kill` and `start` end and start the
// test's server.
void WatchThroughALossAndARestart(const std::function<void()>& kill, const std::function<bool()>& start) {
  jack::ServerWatch& watch = jack::ServerWatch::Instance();
  ASSERT_TRUE(jack::ServerAnswers());
  const jack::ServerLife life = watch.Join();
  ASSERT_NE(life, 0u) << "the watch did not join the running server";
  EXPECT_FALSE(watch.Lost(life));
  LossCount lost;
  const uint64_t ticket = watch.OnLost(life, lost.Listener());
  // Forgotten before `lost` goes, also when an assertion returns early: the
  // watch outlives the test.
  struct Forgetting {
    jack::ServerWatch& watch;
    uint64_t ticket;
    ~Forgetting() { watch.Forget(ticket); }
  } forgetting{watch, ticket};

  kill();
  ASSERT_TRUE(lost.WaitForCall()) << "the server's loss was not told";
  EXPECT_TRUE(watch.Lost(life));
  EXPECT_FALSE(jack::ServerAnswers()) << "a killed server answers";
  EXPECT_EQ(watch.Join(), 0u) << "joined a killed server";
  watch.Release(life);  // nothing is called into the dead server
  watch.Forget(ticket);
  EXPECT_EQ(lost.Calls(), 1);

  ASSERT_TRUE(start());
  EXPECT_TRUE(jack::ServerAnswers());
  const jack::ServerLife again = watch.Join();
  EXPECT_GT(again, life) << "the server started again is not joined";
  EXPECT_FALSE(watch.Lost(again));
  EXPECT_TRUE(watch.Lost(life));
  watch.Release(again);
}

TEST(JackServerWatch, JackdAt48kHzLostOnceAndJoinedAgain) {
  if (lvtest::ProcessUsesPipeWireJack()) GTEST_SKIP() << "PipeWire's libjack is loaded";
  auto server = std::make_unique<lvtest::DummyJackServer>(48000);
  if (!lvtest::JackTestServerListening()) GTEST_SKIP() << "no jackd";
  WatchThroughALossAndARestart(
      [&] {
        // Killed, it leaves its files in /dev/shm behind: they must not count.
        server->Kill(SIGKILL);
      },
      [&] {
        server->Start();
        return jack::ServerAnswers();
      });
}

TEST(JackServerWatch, PipeWireLostOnceAndJoinedAgain) {
  if (!lvtest::ProcessUsesPipeWireJack()) GTEST_SKIP() << "run with PipeWire's libjack loaded";
  if (!lvtest::PipeWireTestServer::Available()) GTEST_SKIP() << "no PipeWire";
  lvtest::PipeWireTestServer server(48000);
  ASSERT_TRUE(server.Running());
  WatchThroughALossAndARestart([&] { server.Stop(SIGKILL); }, [&] { return server.Start(); });
}

}  // namespace
