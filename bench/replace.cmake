# "Bilancia le risposte" and a replacement in every question, through the
# window, against a Salva of the same list, at 100,000 and 1,000,000 questions.
quorvo_add_bench(bench_replace SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_replace.cpp
  LIBS editor platform lists test_doubles Qt6::Widgets)
set_target_properties(bench_replace PROPERTIES AUTOUIC_SEARCH_PATHS "${PROJECT_SOURCE_DIR}/src/editor")
