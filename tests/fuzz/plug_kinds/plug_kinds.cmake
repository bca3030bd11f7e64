# Every plug-in kind a project can name, for the fuzzers of saved states and
# dropped patches (plug_kinds.h). Kestrix is loaded as the program loads it,
# from the build's Plugins/ folder; the FreeFrame kind is the test effect the
# FreeFrame host's tests use, built into a folder of its own.
set(LV_FUZZ_FREEFRAME_DIR ${CMAKE_BINARY_DIR}/fuzz-freeframe)
add_library(lv_fuzz_freeframe_effect MODULE ${CMAKE_SOURCE_DIR}/tests/builtin/freeframe/test_effect.cpp)
set_target_properties(lv_fuzz_freeframe_effect PROPERTIES PREFIX "" OUTPUT_NAME test_invert
  LIBRARY_OUTPUT_DIRECTORY ${LV_FUZZ_FREEFRAME_DIR} CXX_VISIBILITY_PRESET hidden)

# Links `name` with the kinds' libraries and tells it where they lie.
function(lv_fuzz_plug_kinds name)
  target_link_libraries(${name} PRIVATE lvbuiltin_kinds lvbuiltin_freeframe lvhost ${CMAKE_DL_LIBS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/builtin ${CMAKE_SOURCE_DIR}/tests/fuzz/plug_kinds)
  target_compile_definitions(${name} PRIVATE LV_PLUGIN_DIR="${LV_PLUGIN_DIR}"
                                             LV_FUZZ_FREEFRAME_DIR="${LV_FUZZ_FREEFRAME_DIR}")
  add_dependencies(${name} Kestrix lv_fuzz_freeframe_effect)
endfunction()
