# The main window: controls and menu at start, digits-only fields, spin
# buttons, prize tooltips.
quorvo_add_test(test_form1
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_form1.cpp
  LIBS editor platform test_doubles
  LABELS editor gui)
# The test reaches the controls through ui_Form1.h, made from the same form.
set_property(TARGET test_form1 PROPERTY AUTOUIC_SEARCH_PATHS ${PROJECT_SOURCE_DIR}/src/editor)
