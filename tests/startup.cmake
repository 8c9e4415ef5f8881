# The real program under a real X server (Xvfb): found by its exact caption,
# photographed, ended through File > Esci with exit status 0.
add_test(NAME startup
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-startup
          $<TARGET_FILE:quorvo-authoring> ${CMAKE_CURRENT_BINARY_DIR}/startup.png)
set_tests_properties(startup PROPERTIES
  LABELS system
  TIMEOUT 90
  SKIP_RETURN_CODE 77)
