# List tools: duplicate removal, merging, searching; the logic without a
# window, then the Strumenti commands of the main window.
quorvo_add_test(test_tools SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_tools.cpp LIBS tools lists
  LABELS tools)
quorvo_add_test(test_form1_tools SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_form1_tools.cpp
  LIBS test_editor editor platform tools lists Qt6::Widgets
  LABELS tools editor gui)
# The test reaches the controls through ui_Form1.h, made from the same form.
set_property(TARGET test_form1_tools PROPERTY AUTOUIC_SEARCH_PATHS ${PROJECT_SOURCE_DIR}/src/editor)
