# The list library: cipher, Windows-1252, list text, working copy, scratch
# directories and atomic replacement.
quorvo_add_test(test_lists SOURCES test_lists.cpp LIBS lists LABELS lists)
