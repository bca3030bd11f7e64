// Writes the end-to-end tests' project with the program's own writer: one
// bank whose note plays the first plug-in kind of the libraries in
// <folder>/Plugins, saved as <folder>/<name>, and puts it first in the
// folder's recent-files list so the program opens it from its File menu.
// With a kind name the note plays that kind instead, with a source name its
// source; with a comma-separated source list, one note of that kind per
// source from <note> on; with "test-pattern" the project also starts the test-pattern
// capture device (320 x 240 YUY2), whose source is "Cap0-Test Pattern:".
//
// The kind "*" plays every kind, those of the libraries and the program's
// built-in ones, one per note from <note> on, each printed as a line
// "<note>\t<kind>"; their inputs take the sources of a comma-separated
// <source> list in turn. With work buffers the first patches draw into them,
// one each.
//
// The output size is the default one unless given with --size; the number
// of work buffers is 0 unless given with --work-buffers.
//
// Usage: make_test_project <folder> <name> <note> [<kind> [<source> [test-pattern]]] [--size=<w>x<h>]
//                          [--work-buffers=<n>]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "builtin_kinds.h"
#include "files/project_file.h"
#include "files/recent_files.h"
#include "files/show_objects.h"
#include "lv/chunk_stream.h"
#include "performance/performance.h"
#include "platform/capture/video_device.h"
#include "registry/plug_registry.h"
#include "registry/plugin_libraries.h"

namespace {

// One "CAPT" section: the test-pattern device running at 320 x 240 YUY2.
class TestPatternShow final : public lv::ShowObjects {
 public:
  void Release() override {}
  bool SaveCaptures(const SectionSink& section) override {
    return section([](lv::ChunkStream& stream) {
      const char* device = capture::kTestPatternName;
      const uint32_t width = 320, height = 240, fourcc = capture::kYuy2, flip = 0;
      return stream.WriteChunk(lv::ChunkTag("DEVI"), device, int32_t(std::strlen(device) + 1)) &&
             stream.WriteUInt32Chunk(lv::ChunkTag("XRES"), &width) &&
             stream.WriteUInt32Chunk(lv::ChunkTag("YRES"), &height) &&
             stream.WriteUInt32Chunk(lv::ChunkTag("FRCC"), &fourcc) &&
             stream.WriteUInt32Chunk(lv::ChunkTag("FLIP"), &flip) && stream.WriteEnd();
    });
  }
  bool SaveSamplers(const SectionSink&) override { return true; }
  void LoadCapture(lv::ChunkStream&) override {}
  void LoadSampler(lv::ChunkStream&) override {}
};

lv::PlugDesc* FindKind(lv::PlugRegistry& registry, const char* name) {
  for (int32_t i = 0; i < registry.PlugKindCount(); ++i) {
    lv::PlugDesc* kind = registry.GetPlugKind(i);
    if (name == nullptr || std::strcmp(kind->GetName(), name) == 0) return kind;
  }
  return nullptr;
}

std::vector<std::string> SplitAtCommas(const char* list) {
  std::vector<std::string> parts;
  if (list == nullptr) return parts;
  std::string part;
  for (const char* at = list;; ++at) {
    if (*at == ',' || *at == '\0') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
      if (*at == '\0') return parts;
    } else {
      part += *at;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  int width = 0;
  int height = 0;
  int workBuffers = 0;
  for (bool option = true; option && argc > 4;) {
    option = std::sscanf(argv[argc - 1], "--size=%dx%d", &width, &height) == 2 ||
             std::sscanf(argv[argc - 1], "--work-buffers=%d", &workBuffers) == 1;
    if (option) --argc;
  }
  if (argc < 4 || argc > 7) {
    std::fprintf(stderr,
                 "usage: make_test_project <folder> <name> <note> [<kind> [<source> [test-pattern]]] "
                 "[--size=<w>x<h>] [--work-buffers=<n>]\n");
    return 2;
  }
  const std::string folder = argv[1];
  const std::string path = folder + "/" + argv[2];
  const int note = std::atoi(argv[3]) & 0x7F;
  const char* kindName = argc > 4 ? argv[4] : nullptr;
  const char* sourceName = argc > 5 ? argv[5] : nullptr;
  const bool testPattern = argc > 6 && std::strcmp(argv[6], "test-pattern") == 0;
  const bool everyKind = kindName != nullptr && std::strcmp(kindName, "*") == 0;

  lv::PlugRegistry registry;
  lv::PluginLibraries libraries;
  libraries.LoadFolder(folder + "/Plugins", registry);
  // After the libraries' kinds, so that the first kind is still a library's.
  builtin::RegisterBuiltinKinds(registry);
  std::vector<lv::PlugDesc*> kinds;
  if (everyKind) {
    for (int32_t i = 0; i < registry.PlugKindCount(); ++i) kinds.push_back(registry.GetPlugKind(i));
  } else if (lv::PlugDesc* kind = FindKind(registry, kindName)) {
    kinds.push_back(kind);
  }
  if (kinds.empty() || note + int(kinds.size()) > 128) {
    std::fprintf(stderr, "no plug-in kind %s in %s/Plugins, or too many from note %d\n",
                 kindName != nullptr ? kindName : "", folder.c_str(), note);
    return 1;
  }
  const std::vector<std::string> sources = SplitAtCommas(sourceName);
  if (!everyKind && sources.size() > 1) {
    lv::PlugDesc* const kind = kinds.front();
    kinds.assign(sources.size(), kind);
  }
  if (note + int(kinds.size()) > 128) {
    std::fprintf(stderr, "too many sources from note %d\n", note);
    return 1;
  }
  bool saved = false;
  {
    lv::Performance performance;
    lv::Bank* bank = performance.CreateBank(0);
    performance.SelectBank(0);
    if (width > 0 && height > 0) {
      performance.width = width;
      performance.height = height;
    }
    performance.workBuffers = workBuffers;
    size_t nextSource = 0;
    for (size_t k = 0; k < kinds.size(); ++k) {
      lv::NoteSlot& slot = bank->slots[note + int(k)];
      slot.patch.reset(registry.CreatePlug(kinds[k]));
      if (!slot.patch) {
        std::fprintf(stderr, "the kind %s made no patch\n", kinds[k]->GetName());
        return 1;
      }
      if (!sources.empty()) {
        // One input at least, so that a single-kind project names its source
        // whatever the kind reports.
        const int32_t inputs = everyKind ? slot.patch->GetNumInputs() : 1;
        for (int32_t input = 0; input < inputs; ++input)
          slot.patch->SetInputName(input, sources[nextSource++ % sources.size()].c_str());
      }
      if (int(k) < workBuffers) slot.target = int32_t(k);
      slot.bindings.Attach(slot.patch.get());
      if (everyKind) std::printf("%d\t%s\n", note + int(k), kinds[k]->GetName());
    }
    performance.name.Set(path.c_str());
    TestPatternShow show;
    lv::ProjectFileContext context;
    context.registry = &registry;
    if (testPattern) context.show = &show;
    saved = lv::SavePerformance(performance, false, context);
  }
  if (!saved) {
    std::fprintf(stderr, "could not write %s\n", path.c_str());
    return 1;
  }
  lv::RecentFiles recent;
  recent.folder = folder;
  recent.Add(path.c_str());
  return recent.Write() ? 0 : 1;
}
