#pragma once
// Every plug-in kind a project can name, made as the program makes them at
// start-up: the built-in kinds, the libraries of the Plugins/ folder
// (Kestrix) and a FreeFrame folder's effect, in that order, over the
// program's host object without a device. The fuzzer and its corpus writer
// share it, so a seed's first byte picks the same kind in both.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "builtin_kinds.h"
#include "freeframe/freeframe_host.h"
#include "host/lorvane_host.h"
#include "lv/plug_desc.h"
#include "registry/plug_registry.h"
#include "registry/plugin_libraries.h"

class FuzzPlugKinds {
 public:
  FuzzPlugKinds() {
    builtin::RegisterBuiltinKinds(registry_);
    const int32_t builtinCount = registry_.PlugKindCount();
    libraries_.LoadFolder(LV_PLUGIN_DIR, registry_);
    const int32_t libraryCount = registry_.PlugKindCount() - builtinCount;
    freeFrame_.LoadPlugins(LV_FUZZ_FREEFRAME_DIR, registry_);
    if (libraryCount <= 0 || freeFrame_.ModuleCount() != 1) {
      // Without them the fuzzer would pass while reaching less than it says.
      std::fprintf(stderr, "plug-in kinds missing: %d from %s, %d FreeFrame effects from %s\n", libraryCount,
                   LV_PLUGIN_DIR, freeFrame_.ModuleCount(), LV_FUZZ_FREEFRAME_DIR);
      std::abort();
    }
    for (int32_t i = 0; i < registry_.PlugKindCount(); ++i) {
      lv::PlugDesc* kind = registry_.GetPlugKind(i);
      if (kind->GetKind() != lv::kKindNotCreatable) kinds_.push_back(kind);
    }
  }
  ~FuzzPlugKinds() {
    freeFrame_.UnloadPlugins();
    registry_.Clear();
    libraries_.FreeAll();
  }
  FuzzPlugKinds(const FuzzPlugKinds&) = delete;
  FuzzPlugKinds& operator=(const FuzzPlugKinds&) = delete;

  size_t Count() const { return kinds_.size(); }
  lv::PlugDesc* Kind(size_t i) const { return kinds_[i]; }
  // An instance with its host set, as the project reader makes it.
  lv::Plug* Create(size_t i) const { return registry_.CreatePlug(kinds_[i]); }
  lv::PlugRegistry& Registry() { return registry_; }

 private:
  lv::LorvaneHost host_;
  lv::PlugRegistry registry_{&host_};
  lv::PluginLibraries libraries_;
  ff::FreeFrameHost freeFrame_;
  std::vector<lv::PlugDesc*> kinds_;
};
