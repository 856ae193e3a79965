# The sound banks' platform needs: SHA-256 on OpenSSL's libcrypto, whole-file reads and directory
# listing on POSIX. Kept in a small target of its own so pure code and fuzz targets can link it
# without the SDK; the platform target carries it too.
if(NOT TARGET tarnu_platform_files)
  find_package(OpenSSL REQUIRED COMPONENTS Crypto)
  add_library(tarnu_platform_files STATIC
    ${CMAKE_CURRENT_LIST_DIR}/sha256_openssl.cpp
    ${CMAKE_CURRENT_LIST_DIR}/files_posix.cpp)
  target_include_directories(tarnu_platform_files PUBLIC ${CMAKE_SOURCE_DIR}/shell)
  target_compile_options(tarnu_platform_files PRIVATE ${TARNU_WARNINGS})
  # The library path rather than the imported target, so the fuzz build's walk over linked targets
  # never tries to instrument a prebuilt library.
  target_include_directories(tarnu_platform_files PRIVATE ${OPENSSL_INCLUDE_DIR})
  target_link_libraries(tarnu_platform_files PRIVATE ${OPENSSL_CRYPTO_LIBRARY})
  if(TARGET tarnu_platform)
    target_link_libraries(tarnu_platform PUBLIC tarnu_platform_files)
  endif()
endif()
