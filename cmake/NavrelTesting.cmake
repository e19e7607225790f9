# Test registration helpers.
#
#   navrel_add_test(<name> SOURCES <files...> [LIBS <libs...>] [LABELS <labels...>])
#     One GoogleTest executable, its cases discovered into CTest.
#
#   navrel_add_mpi_test(<name> SOURCES <files...> PROCESSES <n...> [LIBS <libs...>]
#                       [TIMEOUT <seconds>] [LABELS <labels...>])
#     One executable with the shared MPI main, run under mpiexec once per count.
#     A deadlock becomes a failure through the timeout.
#
#   navrel_add_mpi_run(<name> PROGRAM <target> PROCESSES <n> [TIMEOUT <seconds>] [LABELS <labels...>]
#                      [ARGS <args...>])
#     One more run of such an executable, with its own arguments.
#
#   navrel_add_abort_test(<name> PROGRAM <target> PROCESSES <n> MESSAGE <regex> [ARGS <args...>]
#                         [TIMEOUT <seconds>])
#     A run under mpiexec that must end, with a non-zero status, after printing the message.
#
#   NAVREL_MPI_TEST_ENVIRONMENT: the environment of every test that starts mpiexec.
find_package(GTest REQUIRED)
include(GoogleTest)

if(NOT TARGET navrel_mpi_main)
  add_library(navrel_mpi_main STATIC ${PROJECT_SOURCE_DIR}/tests/mpi_main.cpp)
  target_link_libraries(navrel_mpi_main PUBLIC GTest::gtest MPI::MPI_CXX)
endif()

# instrumented builds run several times slower: their MPI tests get longer timeouts
set(NAVREL_TEST_TIMEOUT_FACTOR 1 CACHE STRING "Factor on the timeouts of the MPI tests")

set(NAVREL_MPIEXEC_FLAGS --oversubscribe)
execute_process(COMMAND id -u OUTPUT_VARIABLE _navrel_uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(_navrel_uid STREQUAL "0")
  list(APPEND NAVREL_MPIEXEC_FLAGS --allow-run-as-root)
endif()

# Open MPI may run as root and place more processes than cores. It binds the ranks of every job of
# 1 or 2 processes to the first cores, whatever the others run: under ctest -j all those jobs would
# share cores 0 and 1, so the ranks of a test stay unbound and the system spreads them. A rank that
# waits yields its core to the tests beside it. PMIx keeps its job data in a table of its own (gds
# hash), not in shared-memory files in the session directory: on a full TMPDIR the launcher of
# Open MPI 4.1 with PMIx 4.2 then never ends (a lock of those files stays held after the failed
# write). The shared file pointers of MPI-IO do without the shared-memory component, whose
# semaphore is named after the file's name alone: a job killed while it opens a file (the tests
# that kill checkpoints) would leave it taken, and every later job that opens a file of that name,
# in any directory, would wait for it for ever.
set(NAVREL_MPI_TEST_ENVIRONMENT
    "OMPI_MCA_rmaps_base_oversubscribe=1;OMPI_ALLOW_RUN_AS_ROOT=1;OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1"
    "OMPI_MCA_hwloc_base_binding_policy=none;OMPI_MCA_mpi_yield_when_idle=1;OMPI_MCA_sharedfp=^sm")
# Under the leak sanitizer, unbound ranks with the PMIx table crash its tracer at exit ("Tracer
# caught signal 11"), so an instrumented build leaves the table to the test of a full TMPDIR.
set(NAVREL_PMIX_TABLE "PMIX_MCA_gds=hash")
if(NOT CMAKE_CXX_FLAGS MATCHES "sanitize=address")
  list(APPEND NAVREL_MPI_TEST_ENVIRONMENT "${NAVREL_PMIX_TABLE}")
endif()
set(NAVREL_EXPECT_FAILURE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/NavrelExpectFailure.cmake)

# ctest -j starts a test only when all the slots it claims are free, and the slots come free one at a
# time: a test that claims 3 or 4 would wait until no test of 1 or 2 is left, so the runs of 3 and 4
# processes, the longest, would all come last. A test claims at most this many slots; its processes
# share the cores meanwhile (a waiting rank yields its core).
set(NAVREL_TEST_SLOTS 2 CACHE STRING "Most ctest slots a multi-process test claims")

# <var>: the slots a test of <processes> processes claims
function(navrel_test_slots var processes)
  set(_slots ${processes})
  if(_slots GREATER NAVREL_TEST_SLOTS)
    set(_slots ${NAVREL_TEST_SLOTS})
  endif()
  set(${var} ${_slots} PARENT_SCOPE)
endfunction()

# <var>: the given seconds or the default, times the timeout factor
macro(navrel_scaled_timeout var default)
  if(NOT ${var})
    set(${var} ${default})
  endif()
  math(EXPR ${var} "${${var}} * ${NAVREL_TEST_TIMEOUT_FACTOR}")
endmacro()

function(navrel_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  set(_props)
  if(T_LABELS)
    set(_props PROPERTIES LABELS "${T_LABELS}")
  endif()
  # the cases' names, not their printed values (every value-parameterised suite names its cases)
  gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                       DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES ${_props})
endfunction()

# ARGS: arguments of the program, such as a test filter
function(navrel_add_mpi_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;PROCESSES;LABELS;ARGS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} navrel_mpi_main)
  foreach(np ${T_PROCESSES})
    navrel_add_mpi_run(${name}_np${np} PROGRAM ${name} PROCESSES ${np} TIMEOUT "${T_TIMEOUT}"
                       LABELS ${T_LABELS} ARGS ${T_ARGS})
  endforeach()
endfunction()

# One run of an existing MPI test program under mpiexec, as test <name>
function(navrel_add_mpi_run name)
  cmake_parse_arguments(T "" "PROGRAM;PROCESSES;TIMEOUT" "LABELS;ARGS" ${ARGN})
  navrel_scaled_timeout(T_TIMEOUT 120)
  add_test(NAME ${name}
           COMMAND ${MPIEXEC_EXECUTABLE} ${MPIEXEC_NUMPROC_FLAG} ${T_PROCESSES} ${NAVREL_MPIEXEC_FLAGS}
                   $<TARGET_FILE:${T_PROGRAM}> ${T_ARGS}
           WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  navrel_test_slots(_slots ${T_PROCESSES})
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${T_TIMEOUT} PROCESSORS ${_slots} LABELS "mpi;${T_LABELS}"
    ENVIRONMENT "${NAVREL_MPI_TEST_ENVIRONMENT}")
endfunction()

function(navrel_add_abort_test name)
  cmake_parse_arguments(T "" "PROGRAM;PROCESSES;MESSAGE;TIMEOUT" "ARGS" ${ARGN})
  navrel_scaled_timeout(T_TIMEOUT 60)
  math(EXPR _ctest_timeout "${T_TIMEOUT} + 30")
  string(REPLACE ";" " " _flags "${NAVREL_MPIEXEC_FLAGS}")
  string(REPLACE ";" " " _args "${T_ARGS}")
  add_test(NAME ${name}
           COMMAND ${CMAKE_COMMAND} -DMPIEXEC=${MPIEXEC_EXECUTABLE} -DNP=${T_PROCESSES} "-DFLAGS=${_flags}"
                   -DPROGRAM=$<TARGET_FILE:${T_PROGRAM}> "-DARGS=${_args}" "-DMESSAGE=${T_MESSAGE}"
                   -DTIMEOUT=${T_TIMEOUT} -P ${NAVREL_EXPECT_FAILURE_SCRIPT}
           WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  navrel_test_slots(_slots ${T_PROCESSES})
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${_ctest_timeout} PROCESSORS ${_slots} LABELS mpi
    ENVIRONMENT "${NAVREL_MPI_TEST_ENVIRONMENT}")
endfunction()
