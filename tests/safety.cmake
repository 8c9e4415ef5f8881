# Keeping every question safe: list locks, fingerprints of the shown list,
# private scratch directories and their clean-up, special files, file error
# messages; then two editors at once in the main window.
add_executable(ListHolder ${CMAKE_CURRENT_LIST_DIR}/support/ListHolder.cpp)
target_link_libraries(ListHolder PRIVATE lists)

quorvo_add_test(test_safety SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_safety.cpp LIBS tools lists
  LABELS lists tools)
target_compile_definitions(test_safety PRIVATE LIST_HOLDER="$<TARGET_FILE:ListHolder>")
add_dependencies(test_safety ListHolder)

quorvo_add_test(test_form1_safety SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_form1_safety.cpp
  LIBS test_editor editor platform test_doubles tools lists Qt6::Widgets
  LABELS editor gui)
target_compile_definitions(test_form1_safety PRIVATE LIST_HOLDER="$<TARGET_FILE:ListHolder>")
add_dependencies(test_form1_safety ListHolder)

quorvo_add_test(test_shared_folder SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_shared_folder.cpp
  LIBS tools lists LABELS lists tools)
