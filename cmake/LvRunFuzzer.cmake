# Runs one fuzzer for SECONDS over a fresh copy of its seed corpus (SEED:
# folders joined by commas).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
string(REPLACE "," ";" seed_folders "${SEED}")
foreach(folder IN LISTS seed_folders)
  if(EXISTS ${folder})
    file(GLOB seeds ${folder}/*)
    if(seeds)
      file(COPY ${seeds} DESTINATION ${WORK})
    endif()
  endif()
endforeach()
# A sanitizer report fails the run even where the build let it recover.
set(ENV{ASAN_OPTIONS} "halt_on_error=1:$ENV{ASAN_OPTIONS}")
set(ENV{UBSAN_OPTIONS} "halt_on_error=1:print_stacktrace=1:$ENV{UBSAN_OPTIONS}")
# An input that holds the target for RUN_SECONDS is a fault too: the show
# would freeze on it. libFuzzer's limit holds for each run of the target, and
# an input whose run ends with more memory allocated than freed runs a second
# time to tell a leak from memory kept on purpose, so an input can take twice
# the limit in all and pass: the limit is set well below what a freeze costs.
execute_process(COMMAND ${FUZZER} -max_total_time=${SECONDS} -rss_limit_mb=2048 -timeout=${RUN_SECONDS} ${WORK}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "fuzzer ${FUZZER} failed (${rc})")
endif()
