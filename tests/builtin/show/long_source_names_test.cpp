// Source paths as long as the system allows go through a project file whole:
// opened, saved and opened again, a patch still names its clip or image, and
// the source opens. Real files in deep folders, with spaces and accented
// letters in their names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "encoded_clips.h"
#include "files/project_file.h"
#include "performer/performer.h"
#include "plugins/display_source.h"
#include "source_device_fixture.h"
#include "temp_folder.h"

namespace {

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class LongSourceNames : public lvtest::SourceDeviceTest {
 protected:
  // A Display Source patch on note `note` of `bank` reading `source`.
  void AddPatch(lv::Bank& bank, uint8_t note, const std::string& source) {
    lv::Plug* plug = registry_.CreatePlug(builtin::DisplaySourceDescriptor());
    ASSERT_NE(plug, nullptr);
    plug->SetInputName(0, source.c_str());
    bank.slots[note].patch.reset(plug);
    bank.slots[note].bindings.Attach(plug);
  }

  const char* SourceOf(lv::Performance& performance, uint8_t note) {
    lv::Bank* bank = performance.FindBank(0);
    if (bank == nullptr || bank->slots[note].patch == nullptr) return nullptr;
    return bank->slots[note].patch->GetInputName(0);
  }

  bool Save(lv::Performance& performance, const std::string& path) {
    performance.name.Assign(path.c_str());
    return lv::SavePerformance(performance, false, context_);
  }
  bool Load(lv::Performance& performance, const std::string& path) {
    return lv::LoadPerformance(performance, path.c_str(), context_);
  }

  lvtest::TempFolder folder_;
  lv::ProjectFileContext context_ = [this] {
    lv::ProjectFileContext context;
    context.registry = &registry_;
    return context;
  }();
};

TEST_F(LongSourceNames, OpeningAndSavingAProjectKeepsEveryNameAndItsMediaLoads) {
  ASSERT_FALSE(folder_.Path().empty());
  const std::string image = lvtest::DeepPath(folder_.Path() + "/image", 600, "still frame.bmp");
  lvtest::WriteBmp(image, 2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF});
  // The clip is written by FFmpeg's own encoder and muxer, then moved into
  // the deep folder.
  const std::string clip = lvtest::DeepPath(folder_.Path() + "/clip", 4000, "take one \xC3\xBC.avi");
  const std::string written = folder_.File("written.avi");
  const media::testing::ClipRecipe mjpeg{"mjpeg", "mjpeg", AV_PIX_FMT_YUVJ420P};
  ASSERT_EQ(media::testing::WriteClip(written, mjpeg), "");
  std::filesystem::rename(written, clip);
  ASSERT_EQ(image.size(), 600u);
  ASSERT_EQ(clip.size(), 4000u);

  const std::string first = folder_.File("first.LVP");
  const std::string second = folder_.File("second.LVP");
  {
    lv::Performance performance;
    lv::Bank* bank = performance.CreateBank(0);
    ASSERT_NO_FATAL_FAILURE(AddPatch(*bank, 60, image));
    ASSERT_NO_FATAL_FAILURE(AddPatch(*bank, 61, clip));
    ASSERT_TRUE(Save(performance, first));
  }
  {
    lv::Performance opened;
    ASSERT_TRUE(Load(opened, first));
    EXPECT_STREQ(SourceOf(opened, 60), image.c_str());
    EXPECT_STREQ(SourceOf(opened, 61), clip.c_str());
    ASSERT_TRUE(Save(opened, second));
  }
  EXPECT_EQ(FileText(second), FileText(first)) << "saving what was opened changed the file";

  lv::Performance reopened;
  ASSERT_TRUE(Load(reopened, second));
  for (uint8_t note : {60, 61}) {
    lv::Plug* patch = reopened.FindBank(0)->slots[note].patch.get();
    ASSERT_NE(patch, nullptr);
    EXPECT_TRUE(patch->CreateDeviceObjects()) << "the source of note " << int(note) << " does not open";
    patch->ReleaseDeviceObjects();
  }
}

TEST_F(LongSourceNames, MediaThatMovedIsFoundBesideAProjectInADeepFolder) {
  ASSERT_FALSE(folder_.Path().empty());
  const std::string project = lvtest::DeepPath(folder_.Path() + "/show", 3500, "show.LVP");
  const std::string image = project.substr(0, project.size() - 8) + "still.bmp";
  lvtest::WriteBmp(image, 1, 1, {0x123456});
  {
    lv::Performance performance;
    ASSERT_NO_FATAL_FAILURE(AddPatch(*performance.CreateBank(0), 60, "/media that moved/still.bmp"));
    ASSERT_TRUE(Save(performance, project));
  }

  // Loading names the project being loaded, as opening one from the menu does.
  lv::Performer performer;
  host_.performer = &performer;
  lv::Performance opened;
  opened.name.Assign(project.c_str());
  performer.SetPerformanceBeingLoaded(&opened);
  ASSERT_TRUE(Load(opened, project));
  performer.SetPerformanceBeingLoaded(nullptr);
  host_.performer = nullptr;
  EXPECT_STREQ(SourceOf(opened, 60), image.c_str());
}

}  // namespace
