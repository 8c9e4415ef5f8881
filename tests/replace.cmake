# Find and replace over the texts of a list, without a window.
quorvo_add_test(test_replace SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_replace.cpp LIBS tools lists
  LABELS tools)

# "Trova e sostituisci" and "Bilancia le risposte" in the window.
quorvo_add_test(test_form1_replace SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_form1_replace.cpp
  LIBS test_editor editor platform test_doubles lists Qt6::Widgets
  LABELS editor gui)
