// Writes the patch clip fuzzer's seed corpus as the patch list makes clips:
// one patch of every kind on a note, its parameters bound to a controller, a
// 14-bit pair, an LFO and an audio band in turn, dragged.
#include <cstdio>
#include <string>

#include "patch_drag/patch_clip.h"
#include "performance/bank.h"
#include "plug_kinds.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  FuzzPlugKinds kinds;
  bool ok = true;
  for (size_t i = 0; i < kinds.Count(); ++i) {
    lv::Bank bank;
    lv::NoteSlot& slot = bank.slots[20];
    slot.patch.reset(kinds.Create(i));
    if (!slot.patch) continue;
    slot.priority = 3;
    slot.target = 1;
    slot.patch->SetInputName(0, "clips/loop.avi");
    slot.bindings.Attach(slot.patch.get());
    for (size_t p = 0; p < slot.bindings.records.size(); ++p) {
      lv::ParamBinding& b = slot.bindings.records[p];
      switch (p % 4) {
        case 0: b.source = lv::ParamBinding::Controller, b.controller = 7; break;
        case 1: b.source = lv::ParamBinding::Controller, b.controller = lv::ParamBinding::kFirstPair + 2; break;
        case 2: b.source = lv::ParamBinding::LfoOutput, b.lfo = 42; break;
        default: b.source = lv::ParamBinding::AudioBand, b.controller = 3; break;
      }
      std::swap(b.min, b.max);  // inverted, as a user may set it
    }
    const std::string clip = ui::EncodePatchClip(bank, 20);
    const std::string path = std::string(argv[1]) + "/kind" + std::to_string(i) + ".clip";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ok = file != nullptr && std::fwrite(clip.data(), 1, clip.size(), file) == clip.size() && ok;
    if (file != nullptr) ok = std::fclose(file) == 0 && ok;
  }
  return ok ? 0 : 1;
}
