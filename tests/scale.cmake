# The main window and the print dialog at display scales 1.5 and 2: no
# caption cut off, the same proportions; screenshots in the build folder.
quorvo_add_test(test_scale SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_scale.cpp
  LIBS test_editor editor print platform test_doubles
  LABELS editor print gui)
target_compile_definitions(test_scale PRIVATE QUORVO_SCREENSHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
set_tests_properties(test_scale PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software;QT_SCALE_FACTOR=2")
add_test(NAME test_scale_1_5 COMMAND test_scale)
set_tests_properties(test_scale_1_5 PROPERTIES
  LABELS "editor;print;gui"
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software;QT_SCALE_FACTOR=1.5")
