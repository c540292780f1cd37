# The conversion state shared by start-up, the conversion commands and the
# watchdog.
add_library(ruvivudod_convert STATIC ${CMAKE_CURRENT_LIST_DIR}/state.cpp)
target_include_directories(ruvivudod_convert PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(ruvivudod_convert PUBLIC orvel_convert ruvivudod_pdf Threads::Threads)
