# ZvcLib bound to the real Qlox1394 plug-in over simulated cameras that the
# hardware file brings up.
if(TARGET ${KDX_TEST_TARGET})
  add_dependencies(${KDX_TEST_TARGET} Qlox1394 kdx_simulated_hardware)
  target_link_libraries(${KDX_TEST_TARGET} PRIVATE kdx_sim_ieee1394 kdx_platform)
endif()
