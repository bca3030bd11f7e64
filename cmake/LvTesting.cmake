# lv_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [TSAN] [QT] [GL])
#   One GoogleTest executable, its cases registered with CTest.
#   LABELS: extra CTest labels. GL: needs an EGL context (label gl).
#   QT: runs with QT_QPA_PLATFORM=offscreen (label qt).
#   SERIAL: its cases run one at a time with the other SERIAL tests' (each
#         starts a JACK server of its own, and jackd refuses a ninth; and
#         jackd names a client's socket after the client alone, so clients
#         of one name opened at once by two processes take each other's
#         sockets, even on servers of their own), each with a /dev/shm of
#         its own where it may (root), away from other runs on the machine.
#   PIPEWIRE <gtest filter>: the cases that need PipeWire's libjack loaded.
#         They are registered once, in their own entry <name>.pipewire
#         (see lv_add_pipewire_test), not among the others, where they
#         could only skip. Not registered in the sanitizer passes; where
#         pipewire-jack is missing they stay among the others and skip.
#   ON_X <gtest filter>: the cases that need a real X display. They are
#         registered once, in their own entry <name>.on_x run under a
#         virtual X server (see lv_add_x_test), not among the others, where
#         they could only skip. Not registered in the sanitizer passes.
#   TSAN: concurrent tests, also built and run in the ThreadSanitizer pass
#         (label tsan). In that pass only TSAN tests are built.
#   ASAN: tests of code that reads users' files into callers' buffers, also
#         built and run in the AddressSanitizer pass (LV_SANITIZE=address,
#         target lv_asan_tests). That pass also builds every TSAN test and
#         every test under tests/engine: a thread left running past the
#         life of what it was handed (a test's local, a destroyed member)
#         is a fault ThreadSanitizer does not see, and the pass runs with
#         detect_stack_use_after_return so it does. Other tests are not
#         built there.
#
# lv_add_x_test(<name> [SCREEN <w>x<h>x<depth>] [JACK] COMMAND ...)
#   A command run under its own virtual X server (label e2e, Qt on xcb), of
#   1024x768x24 unless SCREEN says otherwise. JACK: it starts JACK servers,
#   and runs as lv_add_test's SERIAL cases do.
#   Each such test starts its search for a free display number at its own
#   base: xvfb-run's -a alone lets tests started at the same moment pick the
#   same number, and one of them then talks to the other's server. The
#   server runs with -noreset: by default it resets when its last client
#   leaves, and a connection opened during the reset is refused.
#
# lv_add_pipewire_test(<name> <gtest target> <gtest filter> [<property> <value>]...)
#   The filtered cases with PipeWire's libjack loaded (see below); used by
#   lv_add_test's PIPEWIRE.
#
# lv_test_in_locale(<gtest target> <locale> <gtest filter>)
#   The filtered cases run once more under <locale> (entry
#   <target>.<locale>), see below.
include(GoogleTest)
find_package(GTest REQUIRED)

if(NOT TARGET lv_tsan_tests)
  add_custom_target(lv_tsan_tests)
endif()
if(NOT TARGET lv_asan_tests)
  add_custom_target(lv_asan_tests)
endif()

function(lv_add_test name)
  cmake_parse_arguments(T "TSAN;ASAN;QT;GL;SERIAL" "PIPEWIRE;ON_X" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  lv_warnings(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests-bin)
  string(FIND "${CMAKE_CURRENT_SOURCE_DIR}/" "${PROJECT_SOURCE_DIR}/tests/engine/" engine_test_at)
  set(in_asan_pass ${T_ASAN})
  if(T_TSAN OR engine_test_at EQUAL 0)
    set(in_asan_pass ON)
  endif()
  if((LV_SANITIZE STREQUAL "thread" AND NOT T_TSAN) OR (LV_SANITIZE STREQUAL "address" AND NOT in_asan_pass))
    # The target exists, so folders can still add to it, but it is neither
    # built nor run in the sanitizer pass.
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
    return()
  endif()
  set(labels ${T_LABELS})
  set(env "")
  if(T_TSAN)
    list(APPEND labels tsan)
    add_dependencies(lv_tsan_tests ${name})
  endif()
  if(in_asan_pass)
    add_dependencies(lv_asan_tests ${name})
  endif()
  if(T_QT)
    list(APPEND labels qt)
    list(APPEND env QT_QPA_PLATFORM=offscreen)
  endif()
  if(T_GL)
    list(APPEND labels gl)
  endif()
  if(NOT labels)
    set(labels unit)
  endif()
  # Discovered tests' properties cannot carry lists: a test keeps its first
  # label (tsan before qt before gl), and only one environment entry is set.
  list(GET labels 0 labels)
  # An empty value would shift the pairs after it, so only set ones are given.
  set(properties LABELS "${labels}")
  if(env)
    list(APPEND properties ENVIRONMENT "${env}")
  endif()
  if(T_SERIAL)
    list(APPEND properties RESOURCE_LOCK jack_servers)
    # Each case, and the listing of them, runs with a /dev/shm of its own
    # (see own_shm.sh), away from other processes' JACK servers and clients.
    set_target_properties(${name} PROPERTIES
      CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/tests/platform/midi/support/own_shm.sh)
  endif()
  # Cases registered in an entry of their own are left out of the others.
  set(elsewhere "")
  if(T_PIPEWIRE)
    lv_pipewire_jack_folder(pipewire_jack)
    if(LV_SANITIZE OR pipewire_jack)
      list(APPEND elsewhere "${T_PIPEWIRE}")
    endif()
    lv_add_pipewire_test(${name}.pipewire ${name} "${T_PIPEWIRE}" ${properties})
  endif()
  if(T_ON_X)
    list(APPEND elsewhere "${T_ON_X}")
    if(NOT LV_SANITIZE)
      lv_add_x_test(${name}.on_x COMMAND $<TARGET_FILE:${name}> --gtest_filter=${T_ON_X})
    endif()
  endif()
  set(filter "")
  if(elsewhere)
    string(JOIN ":" elsewhere ${elsewhere})
    set(filter TEST_FILTER "-${elsewhere}")
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests-bin
    PROPERTIES ${properties}
    ${filter}
    DISCOVERY_TIMEOUT 60)
endfunction()

function(lv_add_x_test name)
  cmake_parse_arguments(X "JACK" "SCREEN" "COMMAND" ${ARGN})
  if(NOT X_SCREEN)
    set(X_SCREEN 1024x768x24)
  endif()
  get_property(count GLOBAL PROPERTY LV_X_TEST_COUNT)
  if(NOT count)
    set(count 0)
  endif()
  math(EXPR server "100 + 10 * ${count}")
  math(EXPR count "${count} + 1")
  set_property(GLOBAL PROPERTY LV_X_TEST_COUNT ${count})
  set(launcher "")
  if(X_JACK)
    set(launcher ${PROJECT_SOURCE_DIR}/tests/platform/midi/support/own_shm.sh)
  endif()
  add_test(NAME ${name}
           COMMAND ${launcher} xvfb-run -a -n ${server} -s "-screen 0 ${X_SCREEN} -noreset" ${X_COMMAND}
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests-bin)
  set_tests_properties(${name} PROPERTIES LABELS e2e TIMEOUT 120 ENVIRONMENT QT_QPA_PLATFORM=xcb)
  if(X_JACK)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK jack_servers)
  endif()
endfunction()

# lv_pipewire_jack_folder(<variable>)
#   PipeWire's libjack folder, or empty without pipewire-jack.
function(lv_pipewire_jack_folder variable)
  find_path(LV_PIPEWIRE_JACK_DIR libjack.so.0
            PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/pipewire-0.3/jack /usr/lib64/pipewire-0.3/jack
                  /usr/lib/pipewire-0.3/jack
            NO_DEFAULT_PATH)
  if(LV_PIPEWIRE_JACK_DIR)
    set(${variable} ${LV_PIPEWIRE_JACK_DIR} PARENT_SCOPE)
  else()
    set(${variable} "" PARENT_SCOPE)
  endif()
endfunction()

# lv_add_pipewire_test(<name> <gtest target> <gtest filter> [<property> <value>]...)
#   Runs the filtered cases of a GoogleTest executable with PipeWire's
#   libjack loaded (LD_LIBRARY_PATH for that process only), so that their
#   JACK clients join the private daemon of lvtest::PipeWireTestServer. The
#   properties given are the target's other tests' (its resource lock);
#   label and environment are the entry's own. Nothing without
#   pipewire-jack, nor in the sanitizer passes.
function(lv_add_pipewire_test name target filter)
  if(LV_SANITIZE OR NOT TARGET ${target})
    return()
  endif()
  lv_pipewire_jack_folder(pipewire_jack)
  if(NOT pipewire_jack)
    message(STATUS "pipewire-jack not found: ${name} is not run")
    return()
  endif()
  cmake_parse_arguments(P "" "RESOURCE_LOCK" "" ${ARGN})
  add_test(NAME ${name} COMMAND $<TARGET_FILE:${target}> --gtest_filter=${filter}
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests-bin)
  set_tests_properties(${name} PROPERTIES LABELS pipewire TIMEOUT 120
                       ENVIRONMENT "LD_LIBRARY_PATH=${pipewire_jack}")
  if(P_RESOURCE_LOCK)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK ${P_RESOURCE_LOCK})
  endif()
endfunction()

# lv_test_in_locale(<gtest target> <locale> <gtest filter>)
#   The filtered cases run once more, as one entry <target>.<locale>, with
#   every locale category set to <locale> (tests/support/test_locale.cpp).
#   A locale the system lacks is made for the tests alone with localedef into
#   tests-bin/locales; where it cannot be made the entry is skipped with the
#   reason. Not in the sanitizer passes: AddressSanitizer's own strcasecmp
#   folds ASCII in every locale and hides what the entry is there to find.
function(lv_test_in_locale target locale filter)
  if(LV_SANITIZE OR NOT TARGET ${target})
    return()
  endif()
  get_property(in_locale TARGET ${target} PROPERTY LV_IN_LOCALE)
  if(NOT in_locale)
    set_property(TARGET ${target} PROPERTY LV_IN_LOCALE ON)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/test_locale.cpp)
    target_compile_definitions(${target} PRIVATE
      LV_MAKE_LOCALE_SCRIPT="${PROJECT_SOURCE_DIR}/tests/support/make_locale.sh"
      LV_TEST_LOCALE_DIR="${CMAKE_BINARY_DIR}/tests-bin/locales")
  endif()
  add_test(NAME ${target}.${locale} COMMAND $<TARGET_FILE:${target}> --gtest_filter=${filter}
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests-bin)
  set_tests_properties(${target}.${locale} PROPERTIES LABELS unit TIMEOUT 120
                       ENVIRONMENT LV_TEST_LOCALE=${locale}
                       SKIP_REGULAR_EXPRESSION "the locale [^ ]* cannot be had here")
endfunction()

# lv_alsa_plugins_config(<variable>)
#   The ALSA configuration of the tests' own that defines ALSA's plug-ins
#   onto sound servers (tests/support/alsa_plugins.conf), for a test's second
#   run with ALSA_CONFIG_PATH set to it; empty where the plug-ins' modules
#   (libasound2-plugins) are missing, and such runs are then not registered.
function(lv_alsa_plugins_config variable)
  find_path(LV_ALSA_PLUGINS_DIR NAMES libasound_module_pcm_jack.so
            PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/alsa-lib /usr/lib64/alsa-lib /usr/lib/alsa-lib
            NO_DEFAULT_PATH)
  if(LV_ALSA_PLUGINS_DIR AND EXISTS ${LV_ALSA_PLUGINS_DIR}/libasound_module_pcm_pulse.so)
    set(${variable} ${PROJECT_SOURCE_DIR}/tests/support/alsa_plugins.conf PARENT_SCOPE)
  else()
    message(STATUS "ALSA's jack and pulse plug-ins not found (libasound2-plugins): "
                   "the sound-server tests are not run with them")
    set(${variable} "" PARENT_SCOPE)
  endif()
endfunction()
