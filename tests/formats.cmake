# Question files in and out (CSV, Aiken, GIFT), the shared question checks,
# the prize table, list health, and the command-line program.
quorvo_add_test(test_formats SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_formats.cpp LIBS tools lists
  LABELS formats)
quorvo_add_test(test_health SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_health.cpp LIBS tools lists
  LABELS formats)
quorvo_add_test(test_cli SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_cli.cpp LIBS tools lists
  LABELS formats cli)
target_compile_definitions(test_cli PRIVATE QUORVO_LISTS_BINARY="$<TARGET_FILE:quorvo-lists>"
  QUORVO_LISTS_MANUAL="${PROJECT_SOURCE_DIR}/dist/quorvo-lists.1")
add_dependencies(test_cli quorvo-lists)
