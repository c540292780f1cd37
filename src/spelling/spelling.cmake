# Spelling: Hunspell with the system's dictionaries, the person's own word
# lists, dictionary downloads and the spelling commands. Included from
# src/CMakeLists.txt.
set(SPELLING_DIR ${CMAKE_CURRENT_LIST_DIR})
pkg_check_modules(HUNSPELL REQUIRED IMPORTED_TARGET hunspell)

# The address of the dictionary index this build downloads packs from; none
# by default, and then nothing is ever downloaded.
set(ORVEL_DICTIONARY_INDEX "" CACHE STRING "https address of the dictionary index (empty: no downloads)")
if(ORVEL_DICTIONARY_INDEX AND NOT ORVEL_DICTIONARY_INDEX MATCHES "^https://[^/?#]")
  message(FATAL_ERROR "ORVEL_DICTIONARY_INDEX must be an https address, not ${ORVEL_DICTIONARY_INDEX}")
endif()

add_library(ruvivudod_spelling STATIC
  ${SPELLING_DIR}/shared.cpp
  ${SPELLING_DIR}/commands.cpp
  ${SPELLING_DIR}/engine.cpp
  ${SPELLING_DIR}/fetch.cpp
  ${SPELLING_DIR}/index.cpp
  ${SPELLING_DIR}/pack.cpp)
target_include_directories(ruvivudod_spelling PUBLIC ${SPELLING_DIR}/..)
target_link_libraries(ruvivudod_spelling PUBLIC
  orvel_shell orvel_base orvel_container PkgConfig::HUNSPELL PkgConfig::GLIB PkgConfig::WEBKIT
  orvel_https OpenSSL::Crypto nlohmann_json::nlohmann_json Threads::Threads)
if(ORVEL_DICTIONARY_INDEX)
  set_source_files_properties(${SPELLING_DIR}/shared.cpp PROPERTIES
    COMPILE_DEFINITIONS "ORVEL_DICTIONARY_INDEX=\"${ORVEL_DICTIONARY_INDEX}\"")
endif()

orvel_test(ruvivudod_spelling_tests
  SOURCES ${SPELLING_DIR}/tests/spelling_test.cpp ${SPELLING_DIR}/tests/download_test.cpp
  LIBS ruvivudod_spelling OpenSSL::SSL z)
target_include_directories(ruvivudod_spelling_tests PRIVATE ${CMAKE_SOURCE_DIR}/orvel-container/tests)

# The pack reader alone, without Hunspell or the window.
orvel_fuzz(pack_fuzz SOURCES ${SPELLING_DIR}/pack.cpp ${SPELLING_DIR}/fuzz/pack_fuzz.cpp
  LIBS orvel_container OpenSSL::Crypto INCLUDES ${SPELLING_DIR}/..)
