# What the list lock and the check of the shown list add to Salva and
# Cancella at 100,000 questions: each guarded change against the same change
# unguarded, in the same run.
quorvo_add_bench(bench_guard SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_guard.cpp
  LIBS lists Qt6::Core)
