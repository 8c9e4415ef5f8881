# The list library: cipher, Windows-1252, list text, working copy, scratch
# directories and atomic replacement.
quorvo_add_test(test_lists SOURCES test_lists.cpp LIBS lists LABELS lists)

# The undo history of a list and the guarded restore of its bytes.
quorvo_add_test(test_list_history SOURCES test_list_history.cpp LIBS lists LABELS lists)
