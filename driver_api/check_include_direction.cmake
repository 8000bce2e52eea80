# Fails when code includes or links across the layering:
# - driver_api/ includes nothing of camera_control/ or modules/;
# - modules/ include nothing of camera_control/ and link no ZvcLib target;
# - camera_control/ includes no single module's folder (modules/<name>/...
#   other than the shared camera logic).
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
kdx_scan_includes(camera_control "modules/(ieee1394|optical|ethernet|gige|pci_[a-z]+)/"
                  "the camera-control library includes a single module")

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
