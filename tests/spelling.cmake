# Spelling: the words of a text, the Italian dictionary and the user's list,
# the unknown words of a list; then the fields and the list check of the
# window.
quorvo_add_test(test_spelling SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_spelling.cpp LIBS tools lists
  LABELS tools spelling)
quorvo_add_test(test_spelling_window SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_spelling_window.cpp
  LIBS test_editor editor platform test_doubles tools lists Qt6::Widgets
  LABELS spelling editor gui)
