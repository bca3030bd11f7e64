// A plug-in's saved state as a damaged project or a foreign clip hands it:
// the first byte picks the kind (built-in, Kestrix or FreeFrame), the rest is
// the chunk list its Load reads, through a file stream limited to the note's
// section (as the project reader gives it) and through a memory stream (as a
// dropped clip gives it). Beyond memory errors and undefined behaviour, a
// fault is: an input name longer than any path, a parameter row that is
// missing or whose range is reversed, a formatter writing past the knob's
// text, or a saved state that does not load back to itself.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "lv/file_chunk_stream.h"
#include "lv/memory_chunk_stream.h"
#include "platform/window/kit/plug_chunks.h"
#include "plug_kinds.h"

namespace {

using PlugPtr = std::unique_ptr<lv::Plug>;

std::vector<uint8_t> Saved(lv::Plug& plug) {
  lv::MemoryChunkStream stream;
  plug.Save(&stream);
  return {stream.Buffer(), stream.Buffer() + stream.Tell()};
}

bool LoadFrom(lv::Plug& plug, const std::vector<uint8_t>& bytes) {
  lv::MemoryChunkStream stream;
  stream.Attach(bytes.data(), int32_t(bytes.size()));
  return plug.Load(&stream);
}

// What the host reads of a loaded instance: its inputs' names, and each
// parameter's row, value and knob text.
void ReadAsTheHostDoes(lv::Plug& plug) {
  for (int32_t i = 0; i < plug.GetNumInputs() && i < 8; ++i) {
    const char* name = plug.GetInputName(i);
    if (name != nullptr && std::strlen(name) > size_t(kit::kMaxSavedNameLength)) std::abort();
  }
  for (int32_t i = 0; i < plug.GetNumParams(); ++i) {
    plug.IsParamEnabled(i);
    const lv::ParamInfo* info = plug.GetParamInfo(i);
    if (info == nullptr || info->min > info->max) std::abort();
    const int32_t value = plug.GetParam(i);
    if (info->format != nullptr) {
      std::vector<char> text(256);  // the knob's buffer, exactly
      info->format(value, text.data(), &plug, i);
      if (std::memchr(text.data(), '\0', text.size()) == nullptr) std::abort();
    }
  }
}

// Made before the fuzzing starts, so that the libraries' coverage is
// counted from the first input.
FuzzPlugKinds* g_kinds = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_kinds = new FuzzPlugKinds;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const FuzzPlugKinds& kinds = *g_kinds;
  if (size < 1 || size > (1 << 20)) return 0;
  const size_t kindIndex = data[0] % kinds.Count();
  const std::vector<uint8_t> state(data + 1, data + size);

  // The project's road: a file stream whose reads end at the section's end.
  if (std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb")) {
    PlugPtr plug(kinds.Create(kindIndex));
    if (plug) {
      lv::FileChunkStream stream(file);
      stream.Seek(1);
      stream.SetReadLimit(int32_t(size));
      stream.Reset();
      plug->Load(&stream);
      ReadAsTheHostDoes(*plug);
    }
    std::fclose(file);
  }

  // The clip's road, then the state saved and loaded again: what the
  // instance keeps of any state, it keeps across a save.
  PlugPtr plug(kinds.Create(kindIndex));
  if (!plug) return 0;
  LoadFrom(*plug, state);
  ReadAsTheHostDoes(*plug);
  const std::vector<uint8_t> saved = Saved(*plug);
  PlugPtr copy(kinds.Create(kindIndex));
  if (!LoadFrom(*copy, saved)) std::abort();
  if (Saved(*copy) != saved) std::abort();
  return 0;
}
