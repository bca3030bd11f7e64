// Writes the plug-in state fuzzer's seed corpus: for every kind, the state a
// new instance saves and the state of one with a source and knobs set, each
// behind the byte that picks the kind.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "lv/memory_chunk_stream.h"
#include "plug_kinds.h"

namespace {

bool WriteSeed(const std::string& path, uint8_t kind, lv::Plug& plug) {
  lv::MemoryChunkStream stream;
  if (!plug.Save(&stream)) return false;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool ok = std::fwrite(&kind, 1, 1, file) == 1 &&
                  std::fwrite(stream.Buffer(), 1, size_t(stream.Tell()), file) == size_t(stream.Tell());
  return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  FuzzPlugKinds kinds;
  bool ok = true;
  for (size_t i = 0; i < kinds.Count(); ++i) {
    const std::string base = std::string(argv[1]) + "/kind" + std::to_string(i);
    std::unique_ptr<lv::Plug> fresh(kinds.Create(i));
    if (!fresh) continue;
    ok = WriteSeed(base + "_new", uint8_t(i), *fresh) && ok;

    std::unique_ptr<lv::Plug> set(kinds.Create(i));
    for (int32_t input = 0; input < set->GetNumInputs(); ++input) set->SetInputName(input, "clips/loop.avi");
    for (int32_t p = 0; p < set->GetNumParams(); ++p)
      if (const lv::ParamInfo* info = set->GetParamInfo(p)) set->SetParam(p, info->max);
    ok = WriteSeed(base + "_set", uint8_t(i), *set) && ok;
  }
  return ok ? 0 : 1;
}
