# Every list command of the main window at 10,000, 100,000 and 1,000,000
# questions: growth from 100,000 to 1,000,000, each against one
# decipher-and-read, and the editor's peak memory per question.
quorvo_add_bench(bench_scale SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_scale.cpp
  LIBS editor platform lists test_doubles Qt6::Widgets)
set_target_properties(bench_scale PROPERTIES AUTOUIC_SEARCH_PATHS "${PROJECT_SOURCE_DIR}/src/editor")
