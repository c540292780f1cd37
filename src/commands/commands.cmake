# The command surface: the command table, file ids and choosers, the document
# and file commands, file watching and the recent list.
set(RUVIVUDOD_COMMANDS_DIR ${CMAKE_CURRENT_LIST_DIR})

add_library(ruvivudod_commands STATIC
  ${RUVIVUDOD_COMMANDS_DIR}/allowed.cpp
  ${RUVIVUDOD_COMMANDS_DIR}/args.cpp
  ${RUVIVUDOD_COMMANDS_DIR}/atomic_write.cpp
  ${RUVIVUDOD_COMMANDS_DIR}/choosers.cpp
  ${RUVIVUDOD_COMMANDS_DIR}/command_table.cpp
  ${RUVIVUDOD_COMMANDS_DIR}/converting.cpp
  ${RUVIVUDOD_COMMANDS_DIR}/document_commands.cpp
  ${RUVIVUDOD_COMMANDS_DIR}/file_commands.cpp
  ${RUVIVUDOD_COMMANDS_DIR}/file_watch.cpp
  ${RUVIVUDOD_COMMANDS_DIR}/folders.cpp
  ${RUVIVUDOD_COMMANDS_DIR}/identity.cpp
  ${RUVIVUDOD_COMMANDS_DIR}/launch.cpp
  ${RUVIVUDOD_COMMANDS_DIR}/limits.cpp
  ${RUVIVUDOD_COMMANDS_DIR}/path_text.cpp
  ${RUVIVUDOD_COMMANDS_DIR}/platform.cpp
  ${RUVIVUDOD_COMMANDS_DIR}/recent_documents.cpp
  ${RUVIVUDOD_COMMANDS_DIR}/siphash.cpp)
target_include_directories(ruvivudod_commands PUBLIC ${RUVIVUDOD_COMMANDS_DIR}/..)
target_compile_definitions(ruvivudod_commands PRIVATE ORVEL_APP_VERSION="${PROJECT_VERSION}")
target_link_libraries(ruvivudod_commands PUBLIC
  orvel_shell orvel_watch orvel_recent
  PkgConfig::GTK3 PkgConfig::GLIB nlohmann_json::nlohmann_json Threads::Threads)

# The application serves the page through this table.
if(TARGET ruvivudod_app)
  target_link_libraries(ruvivudod_app PUBLIC ruvivudod_commands)
endif()

orvel_test(ruvivudod_commands_tests
  SOURCES
    ${RUVIVUDOD_COMMANDS_DIR}/tests/test_support.cpp
    ${RUVIVUDOD_COMMANDS_DIR}/tests/command_table_test.cpp
    ${RUVIVUDOD_COMMANDS_DIR}/tests/file_ids_test.cpp
    ${RUVIVUDOD_COMMANDS_DIR}/tests/launch_test.cpp
    ${RUVIVUDOD_COMMANDS_DIR}/tests/file_commands_test.cpp
    ${RUVIVUDOD_COMMANDS_DIR}/tests/recent_documents_test.cpp
    ${RUVIVUDOD_COMMANDS_DIR}/tests/file_watch_test.cpp
  LIBS ruvivudod_commands)
