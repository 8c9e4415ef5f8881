# GIFT and Aiken files as other tools and people write them, and our GIFT
# export read back.
quorvo_add_test(test_exchange_gift_aiken
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_exchange_gift_aiken.cpp LIBS tools lists
  LABELS formats)
