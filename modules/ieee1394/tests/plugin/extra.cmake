# The plug-in tests load Qlox1394 (and, for the hardware file, the
# simulated hardware host) from the bin folder.
if(TARGET ${KDX_TEST_TARGET})
  add_dependencies(${KDX_TEST_TARGET} Qlox1394 kdx_simulated_hardware)
  target_compile_definitions(${KDX_TEST_TARGET} PRIVATE
    KDX_HARDWARE_EXAMPLES="${CMAKE_SOURCE_DIR}/simulated/hardware/examples")
endif()
