# List tools: duplicate removal, merging, searching; the logic without a
# window, then the Strumenti commands of the main window.
quorvo_add_test(test_tools SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_tools.cpp LIBS tools lists)
