# Recovery copies: the three recovery commands, their lock table and files.
# Included from src/CMakeLists.txt.
set(RECOVERY_DIR ${CMAKE_CURRENT_LIST_DIR})
add_library(ruvivudod_recovery STATIC
  ${RECOVERY_DIR}/commands.cpp
  ${RECOVERY_DIR}/files.cpp
  ${RECOVERY_DIR}/held.cpp
  ${RECOVERY_DIR}/ledger.cpp
  ${RECOVERY_DIR}/record.cpp)
target_include_directories(ruvivudod_recovery PUBLIC ${RECOVERY_DIR}/..)
target_link_libraries(ruvivudod_recovery PUBLIC orvel_base OpenSSL::Crypto nlohmann_json::nlohmann_json)

orvel_test(ruvivudod_recovery_tests
  SOURCES
    ${RECOVERY_DIR}/tests/recovery_test.cpp
  LIBS ruvivudod_recovery)
