/*
 * Each fake is a service the main dialog calls, with public fields that tests set before a call
 * and read afterwards. FakeKinds owns the FakeKind descriptions. Each FakeKind::Create makes a new
 * UiPlug that takes the kind's configureResult, params, journal and performer at that moment.
 * FakeProjects::Save writes a performance out as short text lines keyed by path.
 * FakeProjects::Load reads those lines back and rebuilds each patch through FakeKinds, matching
 * kinds by the data1 part of their class id. FakeCapture and FakeDisplay move the shared Performer
 * between states the way the real commands would, and UiPlug writes that state into the journal at
 * each note off.
 */
#pragma once
// Fakes for the main dialog's services: plug-in kinds whose instances answer
// their settings dialog as told, project files kept in memory (with a real
// file on disk for each save), scripted small dialogs and a recording shelf.
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dialogs/note_dialogs.h"
#include "journal.h"
#include "main_dialog/main_dialog_services.h"
#include "performer/performer.h"
#include "test_plug.h"

namespace uitest {

// A test patch whose settings dialog answers `configureResult`, and which
// notes the Performer's state whenever its note is ended.
class UiPlug : public lvtest::TestPlug {
 public:
  // Journal and performer may be null; NoteOff then writes nothing to the journal.
  UiPlug(lvtest::Journal* journal, std::string name, const lv::ClassId& id, lv::Performer* performer)
      : TestPlug(journal, std::move(name)), journal_(journal), id_(id), performer_(performer) {}
  const lv::ClassId* GetClassId() override { return &id_; }
  // The window handle is ignored; each call is counted and answers whatever configureResult holds
  // at that moment.
  bool Configure(lv::WindowHandle) override {
    ++configured;
    return configureResult;
  }
  void NoteOff() override {
    TestPlug::NoteOff();
    // Adds "state-at-off:" followed by the performer's state as an integer, so a test can check
    // which state the note ended in.
    if (performer_ != nullptr && journal_ != nullptr) journal_->Add("state-at-off:" + std::to_string(performer_->State()));
  }
  // The plug has one input only once a name has been set; an empty name means no inputs.
  int32_t GetNumInputs() override { return inputName.empty() ? 0 : 1; }
  // The index is not checked: every index gets the single name.
  const char* GetInputName(int32_t) override { return inputName.c_str(); }
  // A null name clears the input, which takes the input count back to zero.
  void SetInputName(int32_t, const char* name) override { inputName = name != nullptr ? name : ""; }
  // `state` stands for the plug-in's own settings in saved patches.
  bool Save(lv::ChunkStream* stream) override { return stream->WriteInt32Chunk(kStateTag, &state) && stream->WriteEnd(); }
  // Reads chunks until NextChunk gives 0 and skips unknown tags. It succeeds only if a STAT chunk
  // was read; if there are several, the last read decides the result.
  bool Load(lv::ChunkStream* stream) override {
    bool found = false;
    while (uint32_t tag = stream->NextChunk()) {
      if (tag == kStateTag) found = stream->ReadChunkData(&state, sizeof state);
    }
    return found;
  }
  static constexpr uint32_t kStateTag = lv::ChunkTag("STAT");
  int32_t state = 0;

  bool configureResult = true;
  int configured = 0;
  std::string inputName;

 private:
  lvtest::Journal* journal_;
  lv::ClassId id_;
  lv::Performer* performer_;
};

class FakeKind final : public lv::PlugDesc {
 public:
  FakeKind(std::string name, std::string category, std::string description, uint32_t idNumber, int32_t kind = 1)
      : name_(std::move(name)), category_(std::move(category)), description_(std::move(description)),
        id_{idNumber, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}}, kind_(kind) {}
  int32_t GetKind() override { return kind_; }
  const lv::ClassId* GetClassId() override { return &id_; }
  const char* GetCategory() override { return category_.c_str(); }
  const char* GetName() override { return name_.c_str(); }
  const char* GetDescription() override { return description_.c_str(); }
  // Each call makes a new plug that the caller owns. configureResult and params are copied now, so
  // changing them on the kind later affects only plugs created afterwards.
  lv::Plug* Create() override {
    auto* plug = new UiPlug(journal, name_, id_, performer);
    plug->configureResult = configureResult;
    if (!params.empty()) plug->SetParams(params);
    last = plug;
    return plug;
  }

  bool configureResult = true;
  std::vector<lv::ParamInfo> params;  // every instance's parameters
  lvtest::Journal* journal = nullptr;
  lv::Performer* performer = nullptr;
  // Not owned: it points at the newest instance and dangles once its owner deletes it.
  UiPlug* last = nullptr;

 private:
  std::string name_, category_, description_;
  lv::ClassId id_;
  int32_t kind_;
};

class FakeKinds final : public ui::PluginKinds {
 public:
  FakeKind& Add(std::string name, std::string category, std::string description, int32_t kind = 1) {
    // Class ids are numbered in the order kinds are added, starting at 0x1000, so the third kind
    // added gets 0x1002.
    kinds_.push_back(std::make_unique<FakeKind>(std::move(name), std::move(category), std::move(description),
                                                static_cast<uint32_t>(0x1000 + kinds_.size()), kind));
    // The reference stays valid as more kinds are added, because each FakeKind lives behind its
    // own unique_ptr.
    return *kinds_.back();
  }
  int Count() const override { return static_cast<int>(kinds_.size()); }
  lv::PlugDesc* At(int index) const override {
    // An index outside [0, Count) gives nullptr instead of failing.
    return index >= 0 && index < Count() ? kinds_[static_cast<size_t>(index)].get() : nullptr;
  }
  lv::PlugDesc* Find(const lv::ClassId& id) const override {
    for (const auto& kind : kinds_)
      if (*kind->GetClassId() == id) return kind.get();
    return nullptr;
  }
  lv::Plug* Create(lv::PlugDesc* kind) const override { return kind != nullptr ? kind->Create() : nullptr; }
  // Unlike At, the index is not checked.
  FakeKind& Kind(int index) { return *kinds_[static_cast<size_t>(index)]; }

 private:
  std::vector<std::unique_ptr<FakeKind>> kinds_;
};

// Keeps each saved performance's banks and patches by path, and writes a
// small file there so tests can see whether the file on disk changed.
class FakeProjects final : public ui::ProjectFiles {
 public:
  explicit FakeProjects(FakeKinds& kinds) : kinds_(kinds) {}

  // Every attempt is counted, cancelled ones included. lastFailure is cleared first, so
  // SaveFailure reports only this save's failure.
  bool Save(lv::Performance& performance, bool saveAs) override {
    ++saves;
    lastFailure.reset();
    std::string path = performance.name.CStr();
    // Save As, or a performance that has no name yet, asks the save dialog. With no scripted
    // answer the save is cancelled: it returns false and records no failure.
    if (saveAs || path.empty()) {
      if (!saveAsPath) return false;
      path = *saveAsPath;
    }
    // As the real files: a file that cannot be written keeps the old name.
    if (failWrites && (!failOnly || path == *failOnly)) {
      // Records the target path and the errno value; the performance's name has not been changed
      // yet.
      lastFailure = lv::WriteFailure{path, failWrites};
      return false;
    }
    performance.name.Assign(path.c_str());
    std::ostringstream text;
    // The format is "work N", then "bank <program> <name or ->" for each bank, then "note <note>
    // <priority> <target> <data1>" for each filled slot, for example "note 60 0 1 4097".
    text << "work " << performance.workBuffers << '\n';
    // BankAt gives null after the last bank, which ends the loop.
    for (int32_t i = 0; lv::Bank* bank = performance.BankAt(i); ++i) {
      text << "bank " << int(bank->programNumber) << ' ' << (bank->Name() ? bank->Name() : "-") << '\n';
      for (int note = 0; note < lv::Bank::kNoteCount; ++note) {
        const lv::NoteSlot& slot = bank->slots[note];
        if (!slot.patch) continue;
        text << "note " << note << ' ' << int(slot.priority) << ' ' << slot.target << ' '
             << slot.patch->GetClassId()->data1 << '\n';
      }
    }
    // Load reads from this map, not from the file on disk.
    files_[performance.name.CStr()] = text.str();
    // This file is only for tests that look at the disk; the write's result is not checked.
    std::ofstream(performance.name.CStr()) << text.str();
    // The modified flag is cleared only after a successful save.
    performance.modified = 0;
    return true;
  }

  // Nothing is parsed here: the call is counted, the hook is run and failRead decides the answer.
  bool Read(const char* fileName) override {
    ++reads;
    if (onRead) onRead(fileName);
    return !failRead;
  }
  bool Load(lv::Performance& performance, const char* fileName) override {
    ++loads;
    if (onLoad) onLoad();
    // A set loadFailure refuses every file, even a known one, before anything in the performance
    // changes.
    if (!loadFailure.empty()) return false;
    // Uses the given name, otherwise the open dialog's answer, otherwise "". A path never saved
    // returns false and leaves the performance as it was.
    const std::string path = fileName != nullptr ? fileName : openPath.value_or("");
    const auto found = files_.find(path);
    if (found == files_.end()) return false;
    performance.name.Assign(path.c_str());
    std::istringstream text(found->second);
    std::string word;
    lv::Bank* bank = nullptr;
    // Any word other than "work" or "bank" starts a note line.
    while (text >> word) {
      if (word == "work") {
        text >> performance.workBuffers;
      } else if (word == "bank") {
        int number = 0;
        std::string name;
        text >> number >> name;
        bank = performance.CreateBank(static_cast<uint8_t>(number));
        if (name != "-") bank->SetName(name.c_str());
      } else {
        int note = 0, priority = 0, target = 0;
        uint32_t id = 0;
        text >> note >> priority >> target >> id;
        // Kind ids are unique, so at most one kind matches. Its new plug also becomes that
        // FakeKind's `last`. An unknown id leaves the slot empty.
        for (int k = 0; k < kinds_.Count(); ++k) {
          if (kinds_.At(k)->GetClassId()->data1 != id) continue;
          lv::NoteSlot& slot = bank->slots[note];
          slot.patch.reset(kinds_.Create(kinds_.At(k)));
          slot.priority = static_cast<int8_t>(priority);
          slot.target = target;
          slot.bindings.Attach(slot.patch.get());
        }
      }
    }
    // After loading, the first bank in the performance is selected, as a real open would leave it.
    if (lv::Bank* first = performance.BankAt(0)) performance.SelectBank(first->programNumber);
    performance.modified = 0;
    return true;
  }

  std::optional<lv::WriteFailure> SaveFailure() const override { return lastFailure; }

  std::optional<std::string> saveAsPath;  // the save dialog's answer; none cancels
  std::optional<std::string> openPath;    // the open dialog's answer
  int failWrites = 0;                     // errno every save fails with; 0: saves work
  std::optional<std::string> failOnly;    // set: only saves to this file fail
  std::optional<lv::WriteFailure> lastFailure;
  std::string loadFailure;  // set: every file opens but is refused with this
  std::string LoadFailure() const override { return loadFailure; }
  int saves = 0;
  int reads = 0;
  int loads = 0;
  bool failRead = false;                       // Read refuses, with loadFailure as the reason
  std::function<void(const char*)> onRead;     // at each Read
  std::function<void()> onLoad;                // at each Load

 private:
  FakeKinds& kinds_;
  std::map<std::string, std::string> files_;
};

class FakeRecent final : public ui::RecentProjects {
 public:
  // Newest first, with no duplicates, and at most four entries. For example, [a,b,c,d] plus c
  // gives [c,a,b,d], and then e gives [e,c,a,b].
  void Add(const std::string& path) override {
    std::erase(entries, path);
    entries.insert(entries.begin(), path);
    if (entries.size() > 4) entries.resize(4);
  }
  std::vector<std::string> Entries() const override { return entries; }
  std::vector<std::string> entries;
};

class RecordingShelf final : public ui::KnobShelfView {
 public:
  // Every slot passed in is recorded in order, null included.
  void Populate(lv::NoteSlot* slot) override { shown.push_back(slot); }
  std::vector<lv::NoteSlot*> shown;
};

class FakeWorkBuffers final : public ui::WorkBufferNames {
 public:
  int Count() const override { return static_cast<int>(names.size()); }
  // The index is not checked.
  std::string Name(int index) const override { return names[static_cast<size_t>(index)]; }
  std::vector<std::string> names;
};

class FakeCapture final : public ui::CaptureCommands {
 public:
  explicit FakeCapture(lv::Performer& performer) : performer_(performer) {}
  // The path and the trouble callback are kept even when the start fails; only a successful start
  // puts the performer in Recording.
  bool StartRecording(const std::string& path, RecordingTrouble writeTrouble) override {
    started.push_back(path);
    trouble = std::move(writeTrouble);
    if (!startResult) return false;
    performer_.SetState(lv::Recording);
    return true;
  }
  std::string StopRecording() override {
    ++stops;
    performer_.SetState(lv::Live);
    return stopText;
  }
  // Unlike StopRecording, this leaves the performer's state as it is.
  std::string FinishRecording() override {
    ++finishes;
    return stopText;
  }
  void PlayCaptureFile() override { ++plays; }
  void RenderCaptureFile() override { ++renders; }
  bool StopRenderFile() override {
    ++renderStops;
    return renderStopAnswers;
  }

  bool startResult = true;
  bool renderStopAnswers = true;  // false: the render thread does not answer the stop
  std::string stopText;  // what the stop tells
  RecordingTrouble trouble;
  std::vector<std::string> started;
  int stops = 0, finishes = 0, plays = 0, renders = 0, renderStops = 0;

 private:
  lv::Performer& performer_;
};

class FakeDisplay final : public ui::DisplayControl {
 public:
  explicit FakeDisplay(lv::Performer& performer) : performer_(performer) {}
  // Each call is recorded, and the performer is left in FullScreen or Live, as a real switch would
  // leave it.
  void SetDisplay(bool fullScreen) override {
    calls.push_back(fullScreen);
    performer_.SetState(fullScreen ? lv::FullScreen : lv::Live);
  }
  void PrepareWorkBuffers(int count) override {
    if (journal != nullptr) journal->Add("work buffers " + std::to_string(count));
  }
  std::vector<bool> calls;
  lvtest::Journal* journal = nullptr;  // set: the work buffers made are noted there

 private:
  lv::Performer& performer_;
};

// The small dialogs, answered from a script; each call is remembered.
class ScriptedDialogs final : public ui::NoteDialogs {
 public:
  int SelectNote(window::WindowHandle) override { return Take(notes, "note"); }
  // Each proposed number is recorded before the scripted answer is taken.
  int CreateNewPatch(window::WindowHandle, int proposed) override {
    proposals.push_back(proposed);
    return Take(bankNumbers, "create");
  }
  int SelectPriority(window::WindowHandle, int) override { return Take(priorities, "priority"); }
  bool SetPatchName(window::WindowHandle, lv::Bank& bank) override {
    calls.push_back("name");
    // With no scripted name the dialog counts as cancelled and the bank keeps its name.
    if (!name) return false;
    bank.SetName(name->c_str());
    return true;
  }
  void ListPatches(window::WindowHandle, const lv::Performance&) override { calls.push_back("list"); }
  void ShowSystemInfo(window::WindowHandle) override { calls.push_back("info"); }
  int ChoosePlugin(window::WindowHandle) override { return Take(plugins, "plugin"); }

  std::vector<int> notes, bankNumbers, priorities, plugins;
  std::optional<std::string> name;
  std::vector<int> proposals;
  std::vector<std::string> calls;

 private:
  // Records the call, then takes answers from the front of the list in order. For example, with
  // notes {60, 62}, SelectNote gives 60, then 62, then -1. An empty list gives -1, except for
  // priority, which gives kNoPriority.
  int Take(std::vector<int>& answers, const char* what) {
    calls.push_back(what);
    if (answers.empty()) return what == std::string("priority") ? kNoPriority : -1;
    const int answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
};

}  // namespace uitest
