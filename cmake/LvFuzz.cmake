# lv_add_fuzzer(<name> SOURCES ... [LIBS ...] [CORPUS <dir> ...])
#   A libFuzzer target (clang, -fsanitize=fuzzer,address,undefined). CTest runs
#   it for a few seconds over a copy of its corpus folders (seeds written at
#   build time, and the inputs of faults found, kept in the tree).
if(NOT TARGET lv_fuzzers)
  add_custom_target(lv_fuzzers)
endif()
set(LV_FUZZ_SECONDS 5 CACHE STRING "Seconds each fuzz target runs under ctest")
# Every seed runs in a fraction of a second even under load; one run of the
# target this long is a freeze.
set(LV_FUZZ_RUN_SECONDS 10 CACHE STRING "Seconds one run of a fuzz target may take")

function(lv_add_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS;CORPUS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  lv_warnings(${name})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize=vptr ${LV_SANITIZE_FATAL})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize=vptr)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  add_dependencies(lv_fuzzers ${name})
  set(work ${CMAKE_BINARY_DIR}/fuzz-corpus/${name})
  # One argument for the script: the folders joined by commas.
  string(JOIN "," seed ${F_CORPUS})
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -DFUZZER=$<TARGET_FILE:${name}> -DWORK=${work} -DSEED=${seed}
            -DSECONDS=${LV_FUZZ_SECONDS} -DRUN_SECONDS=${LV_FUZZ_RUN_SECONDS}
            -P ${CMAKE_SOURCE_DIR}/cmake/LvRunFuzzer.cmake)
  # The seeds, the fuzzing and a report take well under this; a fuzzer stuck
  # where libFuzzer's limit doesn't reach (starting or ending) is stopped.
  math(EXPR limit "${LV_FUZZ_SECONDS} + 4 * ${LV_FUZZ_RUN_SECONDS} + 60")
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT ${limit})
endfunction()

# lv_add_engine_file_fuzzer(<name> SOURCES <paths under engine/> ... [EXTRA ...] [INCLUDES ...])
#   A fuzzer of one of the engine's file readers: <name>.cpp beside the
#   calling CMakeLists.txt, its seed corpus in corpus/ there. Built from the
#   engine sources the reader needs rather than from lvengine, whose platform
#   library pulls in the graphics layer; EXTRA names further sources.
function(lv_add_engine_file_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;EXTRA;INCLUDES" ${ARGN})
  list(TRANSFORM F_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/engine/)
  lv_add_fuzzer(${name}
    SOURCES ${name}.cpp ${F_SOURCES} ${F_EXTRA} ${CMAKE_SOURCE_DIR}/platform/sys/module_path.cpp
    LIBS lvpluginapi ${CMAKE_DL_LIBS}
    CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/engine ${CMAKE_SOURCE_DIR}/platform/include
                             ${F_INCLUDES})
endfunction()
