/*
 * Tests how the host turns a file name into an opened source and how it asks the user to pick one.
 * Five fake source kinds registered in the fixture each make a TestSource that opens, fails,
 * throws std::bad_alloc, or nothing at all. Every call the host makes on them is written to one
 * shared journal, so a test checks the order of the calls and that a failed source is destroyed.
 * The fixture's dialog callback records each request and returns the answer the test set, so
 * SelectSource can be checked without a window.
 */
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "host/lorvane_host.h"
#include "journal.h"
#include "lv/source.h"
#include "lv/source_desc.h"
#include "registry/plug_registry.h"

namespace lvtest {
namespace {

class TestSource : public lv::Source {
 public:
  // Opens picks Open's result: Yes returns true, No returns false, and OutOfMemory throws
  // std::bad_alloc after the call is journaled.
  enum class Opens { Yes, No, OutOfMemory };
  TestSource(Journal* journal, Opens opens) : journal_(journal), opens_(opens) {}
  // The "destroyed" entry lets a test see that the host deleted a source that failed to open.
  ~TestSource() override { journal_->Add("destroyed"); }
  int32_t GetKind() override { return 0; }
  const lv::ClassId* GetClassId() override { return nullptr; }
  uint8_t SetOption0(uint8_t value) override { return value; }
  uint8_t SetOption1(uint8_t value) override { return value; }
  uint8_t SetOption2(uint8_t value) override {
    // Journals whether host was already set when option 2 arrives; the first test expects "with
    // host" before "open", so the host must assign itself before calling SetOption2 and Open.
    journal_->Add("option2 " + std::to_string(value) + (host != nullptr ? " with host" : " without host"));
    return value;
  }
  bool Open(const char* name) override {
    journal_->Add(std::string("open ") + name);
    // Throws only after journaling, so "open clip.big" still shows that Open was reached.
    if (opens_ == Opens::OutOfMemory) throw std::bad_alloc();
    return opens_ == Opens::Yes;
  }
  bool GetInfo(lv::SourceInfo*) override { return false; }
  void SetVolume(int32_t) override {}
  void SetPan(int32_t) override {}
  bool Attach(uint8_t) override { return true; }
  gfx::Texture* GetTexture() override { return nullptr; }
  const float* GetTexelOffset() override { return nullptr; }
  void Detach() override {}
  void ReleaseDeviceObjects() override {}
  void Restart() override {}
  bool Advance(uint32_t, bool*, bool*) override { return true; }

 private:
  Journal* journal_;
  Opens opens_;
};

class TestSourceKind : public lv::SourceDesc {
 public:
  // Makes chooses what Create returns: nullptr for Nothing, otherwise a TestSource whose Open
  // succeeds (Open), fails (Closed) or throws (OutOfMemory).
  enum class Makes { Nothing, Closed, Open, OutOfMemory };
  TestSourceKind(Journal* journal, bool fileBased, const char* word, Makes makes)
      : journal_(journal), fileBased_(fileBased), word_(word), makes_(makes) {}
  int32_t GetKind() override { return 0; }
  const lv::ClassId* GetClassId() override { return nullptr; }
  const char* GetCategory() override { return "Test"; }
  const char* GetName() override { return word_; }
  const char* GetDescription() override { return word_; }
  lv::Source* Create() override {
    if (makes_ == Makes::Nothing) return nullptr;
    return new TestSource(journal_, makes_ == Makes::Open          ? TestSource::Opens::Yes
                                    : makes_ == Makes::OutOfMemory ? TestSource::Opens::OutOfMemory
                                                                   : TestSource::Opens::No);
  }
  bool IsFileBased() override { return fileBased_; }
  bool IsAnimated() override { return true; }
  // word_ serves as name, extension and prefix, so the "avi" kind answers names ending in .avi,
  // and "Work 1" is the one kind that is not file based and has no extension.
  int32_t NumExtensions() override { return fileBased_ ? 1 : 0; }
  const char* Extension(int32_t) override { return word_; }
  const char* GetPrefix() override { return word_; }

 private:
  Journal* journal_;
  bool fileBased_;
  const char* word_;
  Makes makes_;
};

class HostSources : public testing::Test {
 protected:
  HostSources() {
    registry.RegisterSourceKind(&avi, nullptr);
    registry.RegisterSourceKind(&broken, nullptr);
    registry.RegisterSourceKind(&empty, nullptr);
    registry.RegisterSourceKind(&work, nullptr);
    registry.RegisterSourceKind(&huge, nullptr);
    host.registry = &registry;
    // Records each request and returns whatever `answer` holds at that moment, so tests set
    // `answer` before calling SelectSource.
    host.SetSourceDialog([this](const lv::SourceDialogRequest& request) {
      requests.push_back(request);
      return answer;
    });
  }

  Journal journal;
  TestSourceKind avi{&journal, true, "avi", TestSourceKind::Makes::Open};
  TestSourceKind broken{&journal, true, "bad", TestSourceKind::Makes::Closed};
  TestSourceKind empty{&journal, true, "nul", TestSourceKind::Makes::Nothing};
  TestSourceKind work{&journal, false, "Work 1", TestSourceKind::Makes::Open};
  TestSourceKind huge{&journal, true, "big", TestSourceKind::Makes::OutOfMemory};
  lv::PlugRegistry registry;
  lv::LorvaneHost host{nullptr};
  std::vector<lv::SourceDialogRequest> requests;
  lv::SourceDialogAnswer answer;
};

TEST_F(HostSources, CreateSourceHandsOverOnlyOpenedSources) {
  // The second argument reaches the source as SetOption2's value: 1 here, 0 in the calls below.
  lv::Source* source = host.CreateSource("C:\\clips\\loop.avi", 1);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->host, &host);
  EXPECT_EQ(journal.Entries(), (std::vector<std::string>{"option2 1 with host", "open C:\\clips\\loop.avi"}));
  delete source;
  journal.Clear();

  // A source whose Open returns false is destroyed before CreateSource returns nullptr.
  EXPECT_EQ(host.CreateSource("clip.bad", 0), nullptr);
  EXPECT_EQ(journal.Entries(), (std::vector<std::string>{"option2 0 with host", "open clip.bad", "destroyed"}));
  journal.Clear();
  // A file whose header asks for more memory than there is.
  EXPECT_EQ(host.CreateSource("clip.big", 0), nullptr);
  // The bad_alloc from Open does not escape CreateSource; the source is still destroyed and
  // nullptr comes back.
  EXPECT_EQ(journal.Entries(), (std::vector<std::string>{"option2 0 with host", "open clip.big", "destroyed"}));
  journal.Clear();
  EXPECT_EQ(host.CreateSource("clip.nul", 0), nullptr);  // the kind made nothing
  EXPECT_EQ(host.CreateSource("clip.mpg", 0), nullptr);
  EXPECT_EQ(host.CreateSource(nullptr, 0), nullptr);
  // No entries at all: the "nul" kind creates nothing, no kind matches .mpg, and a null name
  // reaches no kind.
  EXPECT_TRUE(journal.Entries().empty());
}

TEST_F(HostSources, SelectSourceStartsFromTheCurrentFileOrPreselectsTheCurrentSource) {
  answer.file = "/clips/new.avi";
  // Checks that a current file far longer than a usual path reaches the dialog whole, not cut
  // short.
  const std::string longName(5000, 'x');
  struct Case {
    const char* current;
    std::string initialPath;
    std::string preselected;
  };
  // A path, including one with backslashes, becomes the dialog's initial path; a name ending in a
  // colon becomes the preselected source, even when no kind of that name is registered; null
  // leaves both empty.
  const Case cases[] = {
      {"/clips/old.avi", "/clips/old.avi", ""},
      {"Work 1:", "", "Work 1:"},
      {"Gone 3:", "", "Gone 3:"},  // no such kind, but named like a source
      {"C:\\clips\\old.avi", "C:\\clips\\old.avi", ""},
      {nullptr, "", ""},
      {longName.c_str(), longName, ""},
  };
  for (const Case& c : cases) {
    requests.clear();
    EXPECT_STREQ(host.SelectSource(nullptr, c.current), "/clips/new.avi");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].files.initialPath, c.initialPath) << (c.current ? c.current : "null");
    EXPECT_EQ(requests[0].currentSource, c.preselected);
  }
  // requests[0] now holds the last case's request; the dialog's title, filter and flags are
  // checked once, on it.
  const window::FileDialogRequest& files = requests[0].files;
  EXPECT_EQ(files.title, "Select a source");
  EXPECT_EQ(files.filterIndex, 1);
  EXPECT_TRUE(files.fileMustExist);
  // The filter comes from the registry, so the dialog lists exactly the registered kinds.
  EXPECT_EQ(files.filter, registry.BuildSourceFilter());
}

TEST_F(HostSources, SelectSourceAnswersAFileASourceNameOrNothing) {
  answer.file = "/clips/new.avi";
  EXPECT_STREQ(host.SelectSource(nullptr, nullptr), "/clips/new.avi");
  answer.file.reset();
  answer.source = "Work 1";
  // A chosen source comes back with a colon added, "Work 1" giving "Work 1:", the same form as the
  // preselected names above.
  EXPECT_STREQ(host.SelectSource(nullptr, nullptr), "Work 1:");
  answer.source.clear();
  // With neither a file nor a source chosen, the answer is nullptr even though a current file was
  // given.
  EXPECT_EQ(host.SelectSource(nullptr, "/clips/new.avi"), nullptr);
}

}  // namespace
}  // namespace lvtest
