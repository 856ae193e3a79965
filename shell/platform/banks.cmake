# The sound banks' platform needs: SHA-256 on OpenSSL's libcrypto, whole-file reads, directory
# listing and folder operations on POSIX, the per-user data folder, one https GET on libcurl and zip
# unpacking on libarchive. Kept in a small target of its own so pure code and fuzz targets can link
# it without the SDK; the platform target carries it too.
if(NOT TARGET tarnu_platform_files)
  find_package(OpenSSL REQUIRED COMPONENTS Crypto)
  find_package(CURL REQUIRED)
  find_package(LibArchive REQUIRED)
  add_library(tarnu_platform_files STATIC
    ${CMAKE_CURRENT_LIST_DIR}/sha256_openssl.cpp
    ${CMAKE_CURRENT_LIST_DIR}/files_posix.cpp
    ${CMAKE_CURRENT_LIST_DIR}/user_folders_linux.cpp
    ${CMAKE_CURRENT_LIST_DIR}/https_fetch_curl.cpp
    ${CMAKE_CURRENT_LIST_DIR}/unzip_libarchive.cpp)
  target_include_directories(tarnu_platform_files PUBLIC ${CMAKE_SOURCE_DIR}/shell)
  target_compile_options(tarnu_platform_files PRIVATE ${TARNU_WARNINGS})
  # Library paths rather than imported targets, so the fuzz build's walk over linked targets never
  # tries to instrument a prebuilt library.
  target_include_directories(tarnu_platform_files PRIVATE
    ${OPENSSL_INCLUDE_DIR} ${CURL_INCLUDE_DIRS} ${LibArchive_INCLUDE_DIRS})
  target_link_libraries(tarnu_platform_files PRIVATE
    ${OPENSSL_CRYPTO_LIBRARY} ${CURL_LIBRARIES} ${LibArchive_LIBRARIES})
  if(TARGET tarnu_platform)
    target_link_libraries(tarnu_platform PUBLIC tarnu_platform_files)
  endif()
endif()
