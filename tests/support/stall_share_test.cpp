// The tests' stalling share holds, slows and fails calls as its rules say,
// and lets them go when the rules change.
#include "stall_share.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

class StallShareTest : public testing::Test {
 protected:
  void SetUp() override {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::temp_directory_path() / ("lv_stall_share_" + std::to_string(getpid()) + "_" + info->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "files");
    std::ofstream(root_ / "files" / "clip.bin") << std::string(64 * 1024, 'x');
    share_ = std::make_unique<lvtest::StallShare>((root_ / "files").string(), (root_ / "share").string());
    if (!share_->Ready()) GTEST_SKIP() << share_->Reason();
  }
  void TearDown() override {
    share_.reset();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // One read of the file on the share: the bytes read, or -errno.
  long ReadOnce(const std::string& name) {
    const int fd = open(share_->Path(name).c_str(), O_RDONLY);
    if (fd < 0) return -errno;
    char buffer[4096];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    const long result = got < 0 ? -errno : got;
    close(fd);
    return result;
  }

  fs::path root_;
  std::unique_ptr<lvtest::StallShare> share_;
};

TEST_F(StallShareTest, ReadsWaitWhileStalledAndGoOnAfter) {
  share_->SetRules("read stall");
  std::atomic<long> result{0};
  std::thread reader([&] { result = ReadOnce("clip.bin"); });
  ASSERT_TRUE(share_->WaitForCount("waiting", 1));
  EXPECT_EQ(result.load(), 0) << "the read went through a stall";
  // Other calls are not held by a rule for reads.
  EXPECT_TRUE(fs::exists(share_->Path("clip.bin")));
  share_->SetRules("");
  reader.join();
  EXPECT_EQ(result.load(), 4096);
  EXPECT_EQ(share_->Count("waiting"), 0);
}

TEST_F(StallShareTest, ReadsFailWithTheErrnoAsked) {
  for (const auto& [rule, expected] : {std::pair<std::string, long>{"read fail EIO", -EIO},
                                       {"read fail ENOTCONN", -ENOTCONN},
                                       {"read fail EIO match=other", 4096},
                                       {"read fail EIO\nread pass", 4096},
                                       {"", 4096}}) {
    share_->SetRules(rule);
    EXPECT_EQ(ReadOnce("clip.bin"), expected) << rule;
  }
}

TEST_F(StallShareTest, WritesStallAndTimedStallsEndByThemselves) {
  share_->SetRules("write stall");
  std::atomic<bool> written{false};
  std::thread writer([&] {
    std::ofstream(share_->Path("new.bin")) << "record";
    written = true;
  });
  ASSERT_TRUE(share_->WaitForCount("waiting", 1));
  EXPECT_FALSE(written.load());
  share_->SetRules("");
  writer.join();
  EXPECT_TRUE(fs::exists(root_ / "files" / "new.bin"));

  // A stall with a length lets its calls go by itself.
  share_->SetRules("all stall 200");
  EXPECT_EQ(ReadOnce("clip.bin"), 4096);
}

}  // namespace
