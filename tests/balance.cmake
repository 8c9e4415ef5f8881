# Spreading the correct answers over the four positions, without a window.
quorvo_add_test(test_balance SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_balance.cpp LIBS tools lists
  LABELS tools)
