# The menu "Lista" (recent lists), lists opened from the command line and
# dropped on the window.
quorvo_add_test(test_form1_lista SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_form1_lista.cpp
  LIBS test_editor editor platform test_doubles lists Qt6::Widgets
  LABELS editor gui)

# Undo and redo in the window; import, export and the list check from "Lista".
quorvo_add_test(test_form1_undo SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_form1_undo.cpp
  LIBS test_editor editor platform test_doubles lists Qt6::Widgets
  LABELS editor gui)
