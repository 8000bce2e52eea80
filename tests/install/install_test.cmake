# Installs the build into a fresh prefix, then configures, builds and runs
# the outside program of consumer/ against the installed package only.
#   cmake -DKDX_BUILD_DIR=<build> -DKDX_WORK_DIR=<scratch> -DKDX_GENERATOR=<gen>
#         -DKDX_CONSUMER_DIR=<consumer source> [-DKDX_CONSUMER_FLAGS=<flags>]
#         -P install_test.cmake
# KDX_CONSUMER_FLAGS: compile and link flags of the outside program (a
# sanitized build's libraries need the program built with the same checks).
foreach(var KDX_BUILD_DIR KDX_WORK_DIR KDX_CONSUMER_DIR KDX_GENERATOR)
  if(NOT ${var})
    message(FATAL_ERROR "${var} not set")
  endif()
endforeach()

set(prefix ${KDX_WORK_DIR}/prefix)
set(consumer_build ${KDX_WORK_DIR}/consumer)
file(REMOVE_RECURSE ${KDX_WORK_DIR})

function(kdx_step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  message(STATUS "${what}: ${out}")
endfunction()

kdx_step("install" ${CMAKE_COMMAND} --install ${KDX_BUILD_DIR} --prefix ${prefix})
kdx_step("configure" ${CMAKE_COMMAND} -S ${KDX_CONSUMER_DIR} -B ${consumer_build} -G ${KDX_GENERATOR}
         -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_TYPE=Release
         "-DCMAKE_CXX_FLAGS=${KDX_CONSUMER_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${KDX_CONSUMER_FLAGS}")
kdx_step("build" ${CMAKE_COMMAND} --build ${consumer_build})
kdx_step("run" ${consumer_build}/zvclib_consumer)
file(REMOVE_RECURSE ${KDX_WORK_DIR})
