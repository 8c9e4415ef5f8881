# The Debian package: contents, run-time dependencies, lintian, desktop entry
# and MIME type, and the unpacked program started from a read-only location.
add_test(NAME package
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-package ${PROJECT_BINARY_DIR}
          $<IF:$<TARGET_EXISTS:quorvo-lists>,1,0>)
set_tests_properties(package PROPERTIES
  LABELS system
  TIMEOUT 300
  SKIP_RETURN_CODE 77
  ENVIRONMENT "CPACK=${CMAKE_CPACK_COMMAND}")
