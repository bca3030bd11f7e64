// Any bytes as the "LVPatchClip" record of a patch dropped on the patch
// list (another program may offer anything under that name): the record is
// read, its patch made and loaded through the program's registry (every
// kind: built-in, Kestrix, FreeFrame), put on a note as a drop puts it, and
// its modulation records read into the note. Beyond memory errors and
// undefined behaviour, a fault is a binding outside the tables it indexes,
// or a patch that, dragged again, does not arrive as it left.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "files/param_bindings_record.h"
#include "modulation/lfo.h"
#include "patch_drag/patch_clip.h"
#include "performance/bank.h"
#include "plug_kinds.h"
#include "program/registry_kinds.h"

namespace {

constexpr uint8_t kNote = 20;

FuzzPlugKinds* g_kinds = nullptr;
app::RegistryPluginKinds* g_pluginKinds = nullptr;

void CheckBindings(const lv::NoteSlot& slot) {
  if (slot.bindings.Count() != (slot.patch ? slot.patch->GetNumParams() : 0)) std::abort();
  for (const lv::ParamBinding& b : slot.bindings.records) {
    if (b.source < lv::ParamBinding::None || b.source > lv::ParamBinding::AudioBand) std::abort();
    if (b.controller < -1 || b.controller > lv::ParamBinding::kLastPair) std::abort();
    if (b.lfo < 0 || b.lfo >= lv::kLfoCount) std::abort();
    if (b.source == lv::ParamBinding::AudioBand && b.controller > 5) std::abort();
  }
}

// The drop: the row's old patch goes, the loaded one comes with priority 0
// and the screen, then the modulation records follow where its state ended.
bool Drop(const std::string& clip, lv::Bank& bank) {
  std::unique_ptr<ui::LoadedPatchClip> loaded = ui::LoadPatchClip(clip, *g_pluginKinds);
  if (!loaded->patch) return false;
  lv::NoteSlot& slot = bank.slots[kNote];
  slot.Clear();
  slot.patch = std::move(loaded->patch);
  slot.bindings.Attach(slot.patch.get());
  loaded->stream.Reset();
  lv::ReadParamBindings(loaded->stream, bank, kNote);
  CheckBindings(slot);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_kinds = new FuzzPlugKinds;
  g_pluginKinds = new app::RegistryPluginKinds(g_kinds->Registry());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  // Exactly the input bytes, so the sanitizer sees a read past the record.
  const std::string clip(reinterpret_cast<const char*>(data), size);
  lv::Bank bank;
  if (!Drop(clip, bank)) return 0;

  const std::string dragged = ui::EncodePatchClip(bank, kNote);
  lv::Bank other;
  if (!Drop(dragged, other)) std::abort();
  if (ui::EncodePatchClip(other, kNote) != dragged) std::abort();
  return 0;
}
