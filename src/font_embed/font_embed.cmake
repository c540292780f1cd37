# The system-font library and its four commands. Included from
# src/CMakeLists.txt. Its ids come from the command surface's `new_id`, and the
# command table serves it: the two static libraries name each other.
set(FONT_EMBED_DIR ${CMAKE_CURRENT_LIST_DIR})
add_library(ruvivudod_font_embed STATIC ${FONT_EMBED_DIR}/library.cpp)
target_include_directories(ruvivudod_font_embed PUBLIC ${FONT_EMBED_DIR}/..)
target_link_libraries(ruvivudod_font_embed PUBLIC
  orvel_fonts orvel_container orvel_shell ruvivudod_commands Threads::Threads)

orvel_test(ruvivudod_font_embed_tests
  SOURCES ${FONT_EMBED_DIR}/tests/font_embed_test.cpp
  LIBS ruvivudod_font_embed)
