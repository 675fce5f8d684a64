# The companion tools' command-line cases need the tools built beside router.
if(TARGET router_check_test)
  add_dependencies(router_check_test router-check)
endif()
if(TARGET router_gen_test)
  add_dependencies(router_gen_test router-gen)
endif()

# Property runs over generated problems: each group is one CTest test over a fixed list of
# seeds. The default groups stay small enough for every build; the `long` ones are larger.
set(PROPERTY_TIME_LIMIT 120)
function(add_property_group name label seeds)
  add_test(NAME property.${name}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/property/run.sh ${CMAKE_BINARY_DIR}
                   ${CMAKE_CURRENT_BINARY_DIR}/property/${name} ${PROPERTY_TIME_LIMIT}
                   "${seeds}" ${ARGN})
  set_tests_properties(property.${name} PROPERTIES LABELS "property;${label}"
                       TIMEOUT 3600)
endfunction()

add_property_group(small default "1 2 3 4 5 6 7 8"
  --size 8x8 --time 20 --subproblems 2 --nets 1-5 --three-pin 0.3 --blocks 0-2 --waste 0.3)
add_property_group(medium default "11 12 13 14 15 16"
  --size 16x16 --time 40 --subproblems 1 --nets 4-10 --three-pin 0.3 --blocks 1-3 --waste 0.2)
add_property_group(large default "21 22 23"
  --size 24x24 --time 60 --subproblems 1 --nets 8-12 --three-pin 0.3 --blocks 2-5 --waste 0.2)

# Three-pin nets whose target is the waste reservoir, where both droplets drain.
add_property_group(reservoir_three_pin default "31 32 33 34 35 36 37 38"
  --size 14x14 --time 30 --subproblems 2 --nets 2-6 --three-pin 0.7 --three-pin-waste 0.7
  --blocks 0-2 --waste 0.2 --wat 7,7)

# The candidates from 64 on (negotiation, rip up what blocks, parking and critical order), each
# over small problems and dense ones with three-pin nets draining into the reservoir.
function(add_property_candidate name label seeds candidate)
  add_property_group(${name} ${label} "${seeds}" ${ARGN})
  set_tests_properties(property.${name} PROPERTIES ENVIRONMENT "ROUTER_OPTIONS=--candidates ${candidate}")
endfunction()
foreach(candidate 64 65 66 67 68 69 70 71 72 73)
  add_property_candidate(candidate${candidate}_small default "41 42 43 44 45 46" ${candidate}
    --size 10x10 --time 24 --subproblems 2 --nets 2-7 --three-pin 0.4 --blocks 0-2 --waste 0.3)
  add_property_candidate(candidate${candidate}_dense default "51 52 53" ${candidate}
    --size 16x16 --time 40 --subproblems 1 --nets 8-14 --three-pin 0.4 --three-pin-waste 0.3
    --blocks 1-3 --waste 0.2 --wat 8,8)
endforeach()

set(PROPERTY_LONG_SEEDS "")
foreach(seed RANGE 100 159)
  list(APPEND PROPERTY_LONG_SEEDS ${seed})
endforeach()
string(REPLACE ";" " " PROPERTY_LONG_SEEDS "${PROPERTY_LONG_SEEDS}")
add_property_group(long_small long "${PROPERTY_LONG_SEEDS}"
  --size 8x8 --time 20 --subproblems 3 --nets 1-6 --three-pin 0.4 --blocks 0-3 --waste 0.3)
add_property_group(long_dense long "${PROPERTY_LONG_SEEDS}"
  --size 12x12 --time 30 --subproblems 2 --nets 6-10 --three-pin 0.4 --blocks 1-3 --waste 0.3)
add_property_group(long_medium long "${PROPERTY_LONG_SEEDS}"
  --size 16x16 --time 40 --subproblems 2 --nets 4-12 --three-pin 0.3 --blocks 0-4 --waste 0.2)
add_property_group(long_large long "${PROPERTY_LONG_SEEDS}"
  --size 24x24 --time 60 --subproblems 1 --nets 8-12 --three-pin 0.3 --blocks 2-6 --waste 0.2)
add_property_group(long_narrow long "${PROPERTY_LONG_SEEDS}"
  --size 20x8 --time 30 --subproblems 1 --nets 3-8 --three-pin 0.5 --blocks 0-2 --waste 0.4
  --wat 0,4)
add_property_group(long_reservoir_inside long "${PROPERTY_LONG_SEEDS}"
  --size 12x12 --time 30 --subproblems 1 --nets 3-8 --three-pin 0.4 --blocks 0-3 --waste 0.5
  --wat 6,6)
add_property_group(long_three_pin long "${PROPERTY_LONG_SEEDS}"
  --size 14x14 --time 30 --subproblems 1 --nets 2-5 --three-pin 1.0 --blocks 0-2 --waste 0)
add_property_group(long_tight long "${PROPERTY_LONG_SEEDS}"
  --size 16x16 --time 20 --subproblems 1 --nets 4-10 --three-pin 0.3 --blocks 0-4 --waste 0.3)
