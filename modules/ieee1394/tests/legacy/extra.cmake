# The legacy camera tests load Qlox1394 (and, for the hardware file, the
# simulated hardware host) from the bin folder.
if(TARGET ${KDX_TEST_TARGET})
  add_dependencies(${KDX_TEST_TARGET} Qlox1394 kdx_simulated_hardware)
endif()
