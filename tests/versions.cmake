# "Lista > Versioni precedenti...": the versions kept of a list, compared,
# restored as a change that can be undone, and exported.
quorvo_add_test(test_form1_versions SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_form1_versions.cpp
  LIBS test_editor editor platform test_doubles tools lists Qt6::Widgets
  LABELS editor gui)
