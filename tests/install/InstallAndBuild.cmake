# Installs the build BUILD_DIR into WORK/prefix, builds the project OUTSIDE against it with
# find_package(Navrel) and runs its program; the outside build takes the build type and flags
# of the tree (a sanitizer build's libraries need its flags at the link).
file(REMOVE_RECURSE ${WORK})
foreach(step "--install;${BUILD_DIR};--prefix;${WORK}/prefix"
             "-S;${OUTSIDE};-B;${WORK}/build;-DCMAKE_PREFIX_PATH=${WORK}/prefix;-DCMAKE_BUILD_TYPE=${BUILD_TYPE};-DCMAKE_CXX_FLAGS=${CXX_FLAGS};-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}"
             "--build;${WORK}/build")
  execute_process(COMMAND ${CMAKE_COMMAND} ${step} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake ${step}: status ${status}\n${out}${err}")
  endif()
endforeach()
execute_process(COMMAND ${WORK}/build/case RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "outside case: 2 blocks")
  message(FATAL_ERROR "case: status ${status}\n${out}${err}")
endif()
message(STATUS "${out}")
