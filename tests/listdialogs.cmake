# The dialogs of the Lista menu: import preview, export, list check.
quorvo_add_test(test_list_dialogs SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_list_dialogs.cpp
  LIBS editor test_doubles tools lists Qt6::Widgets Qt6::Charts
  LABELS formats editor gui)
