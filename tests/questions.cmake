# The editing cycle of the main window: opening and creating lists, showing,
# adding, saving and deleting questions, and their file faults.
quorvo_add_test(test_form1_questions SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_form1_questions.cpp
  LIBS test_editor editor platform lists Qt6::Widgets)
