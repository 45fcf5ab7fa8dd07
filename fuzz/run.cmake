# Runs the fuzz target for SECONDS from the seed corpus CORPUS, with the
# inputs that it finds new kept in SCRATCH (emptied first) and any finding
# saved under the prefix ARTIFACTS. libFuzzer prints a line for every new
# input and every doubling of the run count; those are left out, and its
# closing figures are printed. A finding, or any other failure of the
# fuzzer, ends the script with an error and the fuzzer's whole report.
foreach(v FUZZER SECONDS CORPUS SCRATCH ARTIFACTS)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "run.cmake needs -D${v}=...")
  endif()
endforeach()
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
execute_process(
  COMMAND "${FUZZER}" -max_total_time=${SECONDS} -max_len=12000 -print_final_stats=1
          -artifact_prefix=${ARTIFACTS} "${SCRATCH}" "${CORPUS}"
  RESULT_VARIABLE status OUTPUT_VARIABLE report ERROR_VARIABLE report)
string(REGEX REPLACE "(^|\n)#[0-9][^\n]*" "" report "${report}")
message("${report}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the fuzzer ended with status ${status}; what it found, if anything, is saved under ${ARTIFACTS}")
endif()
