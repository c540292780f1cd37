# The command surface: the command table, file ids and choosers, the document
# and file commands, file watching and the recent list.
set(RUVIVUDOD_COMMANDS_DIR ${CMAKE_CURRENT_LIST_DIR})

add_library(ruvivudod_commands STATIC
  ${RUVIVUDOD_COMMANDS_DIR}/../account/sign_in.cpp
  ${RUVIVUDOD_COMMANDS_DIR}/../cite/cite_commands.cpp
  ${RUVIVUDOD_COMMANDS_DIR}/allowed.cpp
  ${RUVIVUDOD_COMMANDS_DIR}/args.cpp
  ${RUVIVUDOD_COMMANDS_DIR}/choosers.cpp
  ${RUVIVUDOD_COMMANDS_DIR}/command_table.cpp
  ${RUVIVUDOD_COMMANDS_DIR}/converting.cpp
  ${RUVIVUDOD_COMMANDS_DIR}/document_commands.cpp
  ${RUVIVUDOD_COMMANDS_DIR}/file_commands.cpp
  ${RUVIVUDOD_COMMANDS_DIR}/file_watch.cpp
  ${RUVIVUDOD_COMMANDS_DIR}/folders.cpp
  ${RUVIVUDOD_COMMANDS_DIR}/launch.cpp
  ${RUVIVUDOD_COMMANDS_DIR}/path_text.cpp
  ${RUVIVUDOD_COMMANDS_DIR}/pdf_commands.cpp
  ${RUVIVUDOD_COMMANDS_DIR}/platform.cpp
  ${RUVIVUDOD_COMMANDS_DIR}/recent_documents.cpp
  ${RUVIVUDOD_COMMANDS_DIR}/settings.cpp
  ${RUVIVUDOD_COMMANDS_DIR}/word_commands.cpp)
target_include_directories(ruvivudod_commands PUBLIC ${RUVIVUDOD_COMMANDS_DIR}/..)
target_compile_definitions(ruvivudod_commands PRIVATE ORVEL_APP_VERSION="${PROJECT_VERSION}")
target_link_libraries(ruvivudod_commands PUBLIC
  orvel_shell orvel_watch orvel_recent orvel_container orvel_xml orvel_signin orvel_docx_model orvel_docx_import orvel_docx_export orvel_docx_preview
  ruvivudod_recovery
  ruvivudod_pdf ruvivudod_convert ruvivudod_spelling ruvivudod_font_embed orvel_cite
  PkgConfig::GTK3 PkgConfig::GLIB nlohmann_json::nlohmann_json Threads::Threads
  orvel_platform)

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
    ${RUVIVUDOD_COMMANDS_DIR}/tests/document_commands_test.cpp
    ${RUVIVUDOD_COMMANDS_DIR}/tests/platform_test.cpp
    ${RUVIVUDOD_COMMANDS_DIR}/tests/settings_test.cpp
    ${RUVIVUDOD_COMMANDS_DIR}/tests/word_commands_test.cpp
    ${RUVIVUDOD_COMMANDS_DIR}/tests/pdf_commands_test.cpp
    ${RUVIVUDOD_COMMANDS_DIR}/../pdf/tests/pdf_fixtures.cpp
    ${RUVIVUDOD_COMMANDS_DIR}/tests/hostile_input_test.cpp
    ${RUVIVUDOD_COMMANDS_DIR}/../cite/tests/cite_commands_test.cpp
    ${RUVIVUDOD_COMMANDS_DIR}/../account/tests/sign_in_test.cpp
  LIBS ruvivudod_commands z)
target_compile_definitions(ruvivudod_commands_tests PRIVATE POINTERHOLDER_TRANSITION=4)
# The hostile packages are crafted byte by byte with the container's tests' builder.
target_include_directories(ruvivudod_commands_tests PRIVATE ${CMAKE_SOURCE_DIR}/orvel-container/tests)

# The choosers on a real display: run under Xvfb (tests/engine-run) and
# driven by xdotool.
add_executable(ruvivudod_chooser_tests ${RUVIVUDOD_COMMANDS_DIR}/tests/chooser_xvfb_test.cpp)
target_link_libraries(ruvivudod_chooser_tests PRIVATE ruvivudod_commands GTest::gtest GTest::gtest_main)
add_test(NAME ruvivudod_chooser_tests
  COMMAND ${CMAKE_SOURCE_DIR}/tests/engine-run $<TARGET_FILE:ruvivudod_chooser_tests>)
set_tests_properties(ruvivudod_chooser_tests PROPERTIES LABELS engine TIMEOUT 180)
