// The recent-files list: order, duplicates, its limit, its file and its menu.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "file_bytes.h"
#include "files/recent_files.h"
#include "files/recent_files_menu.h"
#include "temp_folder.h"

namespace lvtest {
namespace {

// A File menu with ten fixed items before the list's place.
class FakeMenu : public lv::RecentFilesMenu {
 public:
  struct Item {
    int32_t id;
    std::string text;  // "-" for a separator
  };
  FakeMenu() {
    for (int32_t i = 0; i < 10; ++i) items.push_back({100 + i, "fixed"});
  }
  void DeleteItems(int32_t firstId, int32_t lastId) override {
    std::erase_if(items, [&](const Item& item) { return item.id >= firstId && item.id <= lastId; });
  }
  void InsertItem(int32_t position, int32_t commandId, const std::string& text) override {
    items.insert(items.begin() + position, {commandId, text});
  }
  void InsertSeparator(int32_t position, int32_t commandId) override {
    items.insert(items.begin() + position, {commandId, "-"});
  }
  std::vector<std::string> ListPart() const {
    std::vector<std::string> texts;
    for (const Item& item : items)
      if (item.id >= lv::RecentFiles::kFirstCommand) texts.push_back(std::to_string(item.id) + " " + item.text);
    return texts;
  }
  std::vector<Item> items;
};

class RecentFilesTest : public testing::Test {
 protected:
  RecentFilesTest() {
    list.folder = folder.Path();
    list.SetMenu(&menu);
  }
  // Paths of project files that exist.
  std::string Project(const std::string& name) {
    const std::string path = folder.File(name);
    WriteFileBytes(path, {1});
    return path;
  }
  std::vector<std::string> Entries(const lv::RecentFiles& files) const {
    std::vector<std::string> entries;
    for (int32_t i = 0; i < lv::RecentFiles::kCount; ++i)
      if (const char* e = files.Entry(i)) entries.push_back(e);
    return entries;
  }
  lv::RecentFiles Reloaded() {
    lv::RecentFiles read;
    read.folder = folder.Path();
    read.Load("Lorvane.mru");
    return read;
  }

  TempFolder folder;
  FakeMenu menu;
  lv::RecentFiles list;
};

TEST_F(RecentFilesTest, AddKeepsTheMostRecentFirstWithoutDuplicatesAndAtMostFour) {
  const std::string a = Project("a.LVP"), b = Project("b.LVP"), c = Project("c.LVP"), d = Project("d.LVP"),
                    e = Project("E.LVP");
  for (const std::string& p : {a, b, c, d}) list.Add(p.c_str());
  EXPECT_EQ(Entries(list), (std::vector<std::string>{d, c, b, a}));
  list.Add(c.c_str());
  EXPECT_EQ(Entries(list), (std::vector<std::string>{c, d, b, a}));
  list.Add(e.c_str());
  EXPECT_EQ(Entries(list), (std::vector<std::string>{e, c, d, b}));
  list.Add(b.c_str());
  EXPECT_EQ(Entries(list), (std::vector<std::string>{b, e, c, d}));
  list.Add(nullptr);
  EXPECT_EQ(Entries(list), (std::vector<std::string>{b, e, c, d}));
  EXPECT_STREQ(list.EntryForCommand(57617), e.c_str());
  EXPECT_EQ(list.EntryForCommand(57620), nullptr);
  EXPECT_EQ(list.EntryForCommand(57615), nullptr);
}

// Names that differ only in letter case are one entry when they open one
// file, as on a case-blind file system (a link stands in for one here), and
// two entries when they are two files, as they are here.
TEST_F(RecentFilesTest, NamesDifferingOnlyInLetterCaseAreOneEntryOnlyWhenTheyOpenOneFile) {
  const std::string older = Project("mix.LvP"), newer = Project("MIX.LvP"), other = Project("other.LVP");
  const std::string linked = Project("\xC4\xB0z.lvp");  // "İz.lvp"
  std::filesystem::create_symlink(linked, folder.File("\xC4\xB0Z.LVP"));
  list.Add(linked.c_str());
  list.Add(older.c_str());
  list.Add(other.c_str());
  // Another spelling of the same file moves the listed one up with its own spelling.
  list.Add(folder.File("\xC4\xB0Z.LVP").c_str());
  EXPECT_EQ(Entries(list), (std::vector<std::string>{linked, other, older}));
  // Another file under another letter case is an entry of its own, newest first.
  list.Add(newer.c_str());
  EXPECT_EQ(Entries(list), (std::vector<std::string>{newer, linked, other, older}));
  EXPECT_EQ(Entries(Reloaded()), (std::vector<std::string>{newer, linked, other, older}));
  // The case-differing name of a file that does not exist is no listed file either.
  list.Add(folder.File("OTHER.LVP").c_str());
  EXPECT_EQ(Entries(list), (std::vector<std::string>{folder.File("OTHER.LVP"), newer, linked, other}));
}

TEST_F(RecentFilesTest, TheFileHoldsOneNameChunkPerEntryAndReadsBack) {
  const std::string a = Project("a.LVP"), b = Project("b.LVP");
  list.Add(a.c_str());
  list.Add(b.c_str());
  const Bytes expected = Bytes().Chunk("NAME", Bytes().Text(b)).Chunk("NAME", Bytes().Text(a)).End();
  EXPECT_EQ(ReadFileBytes(list.Path()), expected.data);
  EXPECT_EQ(Entries(Reloaded()), (std::vector<std::string>{b, a}));
}

TEST_F(RecentFilesTest, ReadingDropsVanishedFilesAndDirectoriesSkipsOtherChunksAndFillsAtMostFourSlots) {
  std::vector<std::string> paths;
  for (const char* name : {"1", "2", "3", "4", "5"}) paths.push_back(Project(name));
  Bytes file;
  // A directory of a project's name is no project file.
  std::filesystem::create_directory(folder.File("folder.LVP"));
  file.Chunk("NAME", Bytes().Text(folder.File("folder.LVP")));
  file.Chunk("NAME", Bytes().Text(folder.File("deleted.LVP"))).Chunk("JUNK", I32s(1));
  file.Chunk("NAME", Bytes().Text(paths[0], false));  // no NUL
  for (size_t i = 1; i < paths.size(); ++i) file.Chunk("NAME", Bytes().Text(paths[i]));
  file.End();
  WriteFileBytes(folder.File("Lorvane.mru"), file.data);
  EXPECT_EQ(Entries(Reloaded()), (std::vector<std::string>{paths[0], paths[1], paths[2], paths[3]}));

  // A vanished file's slot goes to the next name; written again, an entry
  // whose file went away since is left out.
  std::filesystem::remove(paths[1]);
  lv::RecentFiles read = Reloaded();
  EXPECT_EQ(Entries(read), (std::vector<std::string>{paths[0], paths[2], paths[3], paths[4]}));
  std::filesystem::remove(paths[2]);
  ASSERT_TRUE(read.Write());
  EXPECT_EQ(Entries(Reloaded()), (std::vector<std::string>{paths[0], paths[3], paths[4]}));
}

TEST_F(RecentFilesTest, PathsAsLongAsTheSystemAllowsAreKeptAtStartAndLongerOnesDropped) {
  std::vector<std::string> paths;
  for (size_t length : {600u, 4000u, 4095u}) {
    paths.push_back(DeepPath(folder.Path() + "/p" + std::to_string(length), length, "show \xC3\xA9.LVP"));
    WriteFileBytes(paths.back(), {1});
  }
  for (auto it = paths.rbegin(); it != paths.rend(); ++it) list.Add(it->c_str());
  lv::RecentFiles read;
  read.folder = folder.Path();
  FakeMenu readMenu;
  read.SetMenu(&readMenu);
  read.Load("Lorvane.mru");
  EXPECT_EQ(Entries(read), paths);
  ASSERT_EQ(readMenu.ListPart().size(), 4u);
  EXPECT_EQ(readMenu.ListPart()[1], "57617 &2 - " + paths[1]);

  // A name longer than any path the system opens is dropped, not cut: cut,
  // this one would name the 4095-byte project.
  Bytes file;
  file.Chunk("NAME", Bytes().Text(paths[2] + "/more")).Chunk("NAME", Bytes().Text(paths[0])).End();
  WriteFileBytes(folder.File("Lorvane.mru"), file.data);
  EXPECT_EQ(Entries(Reloaded()), (std::vector<std::string>{paths[0]}));
}

TEST_F(RecentFilesTest, AMissingOrCorruptFileGivesAnEmptyListAndMenu) {
  list.Load("absent.mru");
  EXPECT_EQ(list.EntryCount(), 0);
  EXPECT_TRUE(menu.ListPart().empty());
  EXPECT_EQ(menu.items.size(), 10u);

  const std::string a = Project("a.LVP");
  for (const Bytes& corrupt : {Bytes().U32(0x454D414E).U32(0xFFFFFF00).Text(a), Bytes().U8(7),
                               Bytes().Chunk("NAME", Bytes().Text(a)).U32(0x454D414E).U32(4)}) {
    WriteFileBytes(folder.File("Lorvane.mru"), corrupt.data);
    lv::RecentFiles read = Reloaded();
    EXPECT_LE(read.EntryCount(), 1);
  }
}

TEST_F(RecentFilesTest, TheMenuShowsNumberedEntriesAndASeparatorFromPositionNine) {
  const std::string a = Project("a&b.LVP"), b = Project("b.LVP");
  list.Add(a.c_str());
  list.Add(b.c_str());
  ASSERT_EQ(menu.items.size(), 13u);
  EXPECT_EQ(menu.items[9].id, 57616);
  EXPECT_EQ(menu.items[9].text, "&1 - " + b);
  EXPECT_EQ(menu.items[10].id, 57617);
  EXPECT_EQ(menu.items[10].text, "&2 - " + a);
  EXPECT_EQ(menu.items[11].id, 57631);
  EXPECT_EQ(menu.items[11].text, "-");
  EXPECT_EQ(menu.items[12].id, 109);

  // Rebuilding replaces the items rather than adding more.
  list.UpdateMenu();
  EXPECT_EQ(menu.items.size(), 13u);
  std::filesystem::remove(a);
  std::filesystem::remove(b);
  list.Read();
  EXPECT_EQ(menu.items.size(), 10u);
}

}  // namespace
}  // namespace lvtest
