# Find and replace over the texts of a list, without a window.
quorvo_add_test(test_replace SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_replace.cpp LIBS tools lists
  LABELS tools)
