# CryptBytes against OpenSSL's RC4; reading, writing and converting a large
# list against a plain copy of its file.
quorvo_add_bench(bench_lists SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_lists.cpp
  LIBS lists Qt6::Core OpenSSL::Crypto)
