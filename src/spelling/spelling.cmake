# Spelling: Hunspell with the system's dictionaries, the person's own word
# lists and the spelling commands. Included from src/CMakeLists.txt.
set(SPELLING_DIR ${CMAKE_CURRENT_LIST_DIR})
pkg_check_modules(HUNSPELL REQUIRED IMPORTED_TARGET hunspell)

add_library(ruvivudod_spelling STATIC
  ${SPELLING_DIR}/shared.cpp
  ${SPELLING_DIR}/commands.cpp
  ${SPELLING_DIR}/engine.cpp)
target_include_directories(ruvivudod_spelling PUBLIC ${SPELLING_DIR}/..)
target_link_libraries(ruvivudod_spelling PUBLIC
  orvel_shell orvel_base orvel_container PkgConfig::HUNSPELL PkgConfig::GLIB PkgConfig::WEBKIT
  nlohmann_json::nlohmann_json Threads::Threads)

orvel_test(ruvivudod_spelling_tests
  SOURCES ${SPELLING_DIR}/tests/spelling_test.cpp
  LIBS ruvivudod_spelling)
