# Printing: EasyPrint and the question sheet on a recording device, the print
# dialog, and a sheet printed through a real CUPS queue into a PDF.
quorvo_add_test(test_easyprint
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_easyprint.cpp
  LIBS print platform test_doubles
  LABELS print)

quorvo_add_test(test_sheet
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_sheet.cpp
  LIBS print platform test_doubles
  LABELS print)

quorvo_add_test(test_frmexprint
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_frmexprint.cpp
  LIBS test_editor editor print platform test_doubles
  LABELS print gui)

# Needs root for its own cupsd and the cups-pdf backend; skips otherwise.
# Only in a build that asks CUPS about its queues.
if(QUORVO_HAVE_CUPS)
  quorvo_add_test(test_print_system
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_print_system.cpp
    LIBS editor print platform test_doubles
    LABELS print system)
  set_tests_properties(test_print_system PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE)
endif()
