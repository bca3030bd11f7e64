/*
 * Builds a harness for the Options sheet. Fake MIDI device and display adapter services, prompts
 * answered from scripted fields, and Performer, Performance and Settings instances owned by the
 * fixture are all wired into one OptionsSheetContext. A test sets the fakes' fields, calls Open
 * with a page to construct the sheet, then drives its widgets through Control, Click, Choose and
 * Type, which find children by numeric id. The constructor resets the sheet's static last page to
 * the MIDI page, so a test starts there unless Open names another. The destructor destroys the
 * sheet before stopping the performer.
 */
#pragma once
// The Options sheet over fake MIDI devices and display adapters, scripted
// prompts and message boxes, and a Performer whose passes the test runs.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <deque>
#include <functional>
#include <memory>

#include "fake_prompts.h"
#include "files/settings_file.h"
#include "options/options_prompts.h"
#include "options/options_sheet.h"
#include "options/sample_request.h"
#include "performer/performer.h"

namespace optionstest {

// Answers the sheet's MIDI queries with whatever the test last stored in names and notAnswering;
// each call returns the vector by value, so later edits by the test do not reach lists already
// handed out.
class FakeMidiDevices final : public ui::OptionsMidiDevices {
 public:
  std::vector<std::string> DeviceNames() override { return names; }
  std::vector<std::string> ServersNotAnswering() override { return notAnswering; }
  std::vector<std::string> names;
  std::vector<std::string> notAnswering;
};

// One display mode, in the order AddAdapter passes its fields to DisplayModeNode: width, height,
// bits per pixel, refresh rate.
struct ModeRow {
  uint32_t width, height, bits, rate;
};

class FakeDisplayModes final : public ui::OptionsDisplayModes {
 public:
  // The description doubles as the device name; each row becomes one mode node in the order given,
  // and every node gets the X8R8G8B8 format whatever its bits.
  void AddAdapter(const char* description, const std::vector<ModeRow>& modes) {
    auto& adapter = *adapters.emplace_back(std::make_unique<lv::AdapterInfo>());
    adapter.description.Set(description);
    adapter.deviceName.Set(description);
    for (const ModeRow& m : modes)
      adapter.modes.Append(new lv::DisplayModeNode(m.width, m.height, m.bits, m.rate, gfx::Format::X8R8G8B8));
  }
  int AdapterCount() const override { return static_cast<int>(adapters.size()); }
  // No bounds check, so index must be from 0 to AdapterCount() - 1.
  const lv::AdapterInfo& Adapter(int index) const override { return *adapters[static_cast<size_t>(index)]; }
  uint32_t MaxSurfaceSize() const override { return maxSize; }
  // The only place the plugged hook runs, so a test's change to adapters lands exactly when the
  // sheet rereads the list.
  void Refresh() override {
    if (plugged) plugged();
  }

  std::vector<std::unique_ptr<lv::AdapterInfo>> adapters;
  // What a display plugged in or out changes in the list, run when it is read again.
  std::function<void()> plugged;
  // Largest custom surface side reported to the sheet; the refusal message the tests check quotes
  // this value.
  uint32_t maxSize = 4096;
};

// Records each prompt's arguments and answers from fields the test fills: folder for browsing,
// menuAnswers taken front first, and editRequest for sample requests.
class ScriptedOptionsPrompts final : public ui::OptionsPrompts {
 public:
  std::optional<std::string> BrowseForFolder(QWidget*, const std::string& title, const std::string& start) override {
    browseTitles.push_back(title);
    browseStarts.push_back(start);
    return folder;
  }
  int ChooseFromMenu(QWidget*, const std::vector<std::string>& items) override {
    menus.push_back(items);
    // Once menuAnswers is used up, every further menu answers -1.
    if (menuAnswers.empty()) return -1;
    const int answer = menuAnswers.front();
    menuAnswers.pop_front();
    return answer;
  }
  bool EditSampleRequest(QWidget*, ui::SampleRequest& request) override {
    // Stored before editRequest can change it, so requests keeps what the sheet passed in.
    requests.push_back(request);
    // Without a callback the edit counts as declined.
    return editRequest ? editRequest(request) : false;
  }

  std::optional<std::string> folder;
  std::vector<std::string> browseTitles;
  std::vector<std::string> browseStarts;
  std::deque<int> menuAnswers;
  std::vector<std::vector<std::string>> menus;
  std::function<bool(ui::SampleRequest&)> editRequest;
  std::vector<ui::SampleRequest> requests;
};

class OptionsTest : public testing::Test {
 protected:
  OptionsTest() {
    ui::OptionsSheet::SetLastPage(ui::OptionsSheet::kMidiPage);
    context.services.performer = &performer;
    context.services.settings = &settings;
    context.services.midi = &midi;
    context.services.display = &display;
    context.services.prompts = &prompts;
    context.services.lfos = &lfos;
  }
  // The sheet is destroyed while the performer and services it was given through the context still
  // exist; only then is the performer stopped.
  ~OptionsTest() override {
    sheet.reset();
    performer.Stop(0);
  }

  ui::OptionsSheet& Open(int page) {
    ui::OptionsSheet::SetLastPage(page);
    sheet = std::make_unique<ui::OptionsSheet>(context);
    return *sheet;
  }
  template <typename Widget>
  Widget* Control(int id) const {
    // Widgets are found by object name, the decimal text of their id; the helpers below use the
    // result unchecked, so the id must name a child of that type.
    return sheet->findChild<Widget*>(QString::number(id));
  }
  void Click(int id) { Control<QAbstractButton>(id)->click(); }
  // A choice the user makes in a combo box.
  void Choose(int id, int index) {
    QComboBox* combo = Control<QComboBox>(id);
    combo->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, the user-choice signal, so it is emitted here to
    // reach handlers connected to it.
    Q_EMIT combo->activated(index);
  }
  std::vector<std::string> Items(int id) const {
    std::vector<std::string> items;
    QComboBox* combo = Control<QComboBox>(id);
    for (int i = 0; i < combo->count(); ++i) items.push_back(combo->itemText(i).toStdString());
    return items;
  }
  // setText emits textChanged but not textEdited, so handlers for typed edits do not run.
  void Type(int id, const char* text) { Control<QLineEdit>(id)->setText(QString::fromUtf8(text)); }

  lv::Performer performer;
  lv::Performance performance;
  lv::Settings settings;
  FakeMidiDevices midi;
  FakeDisplayModes display;
  ScriptedOptionsPrompts prompts;
  FakePrompts boxes;
  lv::LfoArray lfos{};
  // Built from the performance with an empty second argument and zero; the constructor fills in
  // its services afterwards.
  ui::OptionsSheetContext context{performance, {}, 0};
  std::unique_ptr<ui::OptionsSheet> sheet;
};

}  // namespace optionstest
