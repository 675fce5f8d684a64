# feasibility on a file whose first subproblem breaks four rules and whose second breaks none.
execute_process(COMMAND ${TOOL} ${FIXTURE} RESULT_VARIABLE status OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT status EQUAL 1)
  message(FATAL_ERROR "status ${status}, expected 1\n${out}${err}")
endif()
foreach(line
    "subproblem 1: proved infeasible (4 reasons)"
    "  target blocked: net 2 must end on (8,9), which block 'mixer' covers"
    "  too far: net 3 droplet 0 needs 25 moves from (0,15) to (14,4) around the blocks, more than T = 24"
    "  targets touch: net 3 and net 4 stand on their targets (14,4) and (15,5) at step T = 24"
    "  pair: net 0 ((0,0) to (12,0)) and net 1 ((12,0) to (0,0)) cannot keep a cell apart"
    "subproblem 2: no proof (2 droplets; 1 droplet pairs")
  string(FIND "${out}" "${line}" at)
  if(at LESS 0)
    message(FATAL_ERROR "missing \"${line}\" in:\n${out}")
  endif()
endforeach()
execute_process(COMMAND ${TOOL} RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
if(NOT status EQUAL 2)
  message(FATAL_ERROR "no file: status ${status}, expected 2")
endif()
execute_process(COMMAND ${TOOL} ${FIXTURE}.missing RESULT_VARIABLE status OUTPUT_QUIET
                ERROR_VARIABLE err)
if(NOT status EQUAL 2 OR NOT err MATCHES "^feasibility: ")
  message(FATAL_ERROR "unreadable file: status ${status}, expected 2 and a message\n${err}")
endif()
