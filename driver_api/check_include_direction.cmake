# Fails when code includes or links across the layering:
# - driver_api/ includes nothing of camera_control/ or modules/;
# - modules/ include nothing of camera_control/ and link no ZvcLib target;
# - camera_control/ and image_core/ include nothing of modules/ (code they
#   share with the modules lives in image_core/ or driver_api/).
# Run as: cmake -DKDX_SOURCE_DIR=<tree> -P check_include_direction.cmake
if(NOT KDX_SOURCE_DIR)
  message(FATAL_ERROR "KDX_SOURCE_DIR not set")
endif()

set(faults "")

function(kdx_scan_includes dir pattern what)
  file(GLOB_RECURSE files ${KDX_SOURCE_DIR}/${dir}/*.h ${KDX_SOURCE_DIR}/${dir}/*.hpp
       ${KDX_SOURCE_DIR}/${dir}/*.cpp ${KDX_SOURCE_DIR}/${dir}/*.c)
  foreach(f ${files})
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]${pattern}")
    foreach(line ${lines})
      file(RELATIVE_PATH rel ${KDX_SOURCE_DIR} ${f})
      list(APPEND faults "${rel}: ${what}: ${line}")
    endforeach()
  endforeach()
  set(faults "${faults}" PARENT_SCOPE)
endfunction()

kdx_scan_includes(driver_api "(camera_control|modules)/" "the module contract includes a side of it")
kdx_scan_includes(modules "camera_control/" "a module includes the camera-control library")
kdx_scan_includes(camera_control "modules/" "the camera-control library includes a module")
kdx_scan_includes(image_core "(camera_control|modules)/" "the shared image code includes a side")

# Module build files link no camera-control target.
file(GLOB_RECURSE cmake_files ${KDX_SOURCE_DIR}/modules/CMakeLists.txt ${KDX_SOURCE_DIR}/modules/*.cmake)
foreach(f ${cmake_files})
  file(STRINGS ${f} lines REGEX "(ZvcLib|ZvcExLib|camera_control_objects)")
  foreach(line ${lines})
    file(RELATIVE_PATH rel ${KDX_SOURCE_DIR} ${f})
    list(APPEND faults "${rel}: a module links the camera-control library: ${line}")
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "include direction broken:\n${text}")
endif()
message(STATUS "include direction kept")
