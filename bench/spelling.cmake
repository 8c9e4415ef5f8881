# "Verifica lista" with and without spelling at 100,000 and 1,000,000
# questions, as a ratio measured in the same run.
quorvo_add_bench(bench_spelling SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_spelling.cpp
  LIBS tools lists Qt6::Core)
