# PDF printing through a headless browser, joining runs of pages, trimming
# and counting pages, and the export that stamps and places the file.
set(RUVIVUDOD_PDF_DIR ${CMAKE_CURRENT_LIST_DIR})

add_library(ruvivudod_pdf STATIC
  ${RUVIVUDOD_PDF_DIR}/browser.cpp
  ${RUVIVUDOD_PDF_DIR}/export.cpp
  ${RUVIVUDOD_PDF_DIR}/join.cpp
  ${RUVIVUDOD_PDF_DIR}/print.cpp
  ${RUVIVUDOD_PDF_DIR}/process.cpp
  ${RUVIVUDOD_PDF_DIR}/session.cpp)
target_include_directories(ruvivudod_pdf PUBLIC ${RUVIVUDOD_PDF_DIR}/..)
target_link_libraries(ruvivudod_pdf PUBLIC
  orvel_base orvel_container orvel_convert PkgConfig::QPDF nlohmann_json::nlohmann_json
  Threads::Threads)
# qpdf: std::shared_ptr throughout, without its old pointer wrapper.
target_compile_definitions(ruvivudod_pdf PRIVATE POINTERHOLDER_TRANSITION=4)

orvel_test(ruvivudod_pdf_tests
  SOURCES
    ${RUVIVUDOD_PDF_DIR}/tests/pdf_fixtures.cpp
    ${RUVIVUDOD_PDF_DIR}/tests/browser_test.cpp
    ${RUVIVUDOD_PDF_DIR}/tests/print_test.cpp
    ${RUVIVUDOD_PDF_DIR}/tests/join_test.cpp
    ${RUVIVUDOD_PDF_DIR}/tests/export_test.cpp
    ${RUVIVUDOD_PDF_DIR}/tests/chromium_test.cpp
  LIBS ruvivudod_pdf
  TIMEOUT 300)
target_compile_definitions(ruvivudod_pdf_tests PRIVATE POINTERHOLDER_TRANSITION=4)
