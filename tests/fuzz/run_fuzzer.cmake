# Runs one fuzzer for a bounded time on a scratch copy of its seed corpus.
# -D FUZZER, SEEDS, SCRATCH, SECONDS, OPTIONS; the environment variable
# QB_FUZZ_SECONDS overrides SECONDS.
if(DEFINED ENV{QB_FUZZ_SECONDS})
  set(SECONDS $ENV{QB_FUZZ_SECONDS})
endif()

file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH}/corpus ${SCRATCH}/artifacts)
file(GLOB seeds ${SEEDS}/*)
file(COPY ${seeds} DESTINATION ${SCRATCH}/corpus)

separate_arguments(options UNIX_COMMAND "${OPTIONS}")
# -timeout makes a hanging input a failure; artifacts stay in the scratch dir.
execute_process(
  COMMAND ${FUZZER} -max_total_time=${SECONDS} -timeout=10 -print_final_stats=1
          -artifact_prefix=${SCRATCH}/artifacts/ ${options} ${SCRATCH}/corpus
  WORKING_DIRECTORY ${SCRATCH}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(GLOB artifacts ${SCRATCH}/artifacts/*)
  message(FATAL_ERROR "fuzzer failed (${result}); inputs kept: ${artifacts}")
endif()
