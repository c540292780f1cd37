# Fuzz targets. Configured with -DORVEL_FUZZ=ON and clang (the Makefile's
# fuzz-build does this, in a tree of its own), every library is compiled with
# libFuzzer's coverage, AddressSanitizer and UBSan, and each target declared
# with orvel_fuzz() links them with libFuzzer's driver; `ctest -L fuzz` runs
# each for ORVEL_FUZZ_SECONDS. Without ORVEL_FUZZ nothing here is built.
option(ORVEL_FUZZ "Build the libFuzzer targets (clang) instead of the program" OFF)
set(ORVEL_FUZZ_SECONDS 5 CACHE STRING "Seconds each fuzz target runs under ctest")

if(ORVEL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ORVEL_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++)")
  endif()
  set(ORVEL_FUZZ_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined
      -fno-omit-frame-pointer)
  add_compile_options(-fsanitize=fuzzer-no-link ${ORVEL_FUZZ_FLAGS} -O1 -gline-tables-only)
  add_link_options(${ORVEL_FUZZ_FLAGS})
  add_custom_target(fuzz)
endif()

# orvel_fuzz(NAME SOURCES ... LIBS ... [INCLUDES ...] [DICT FILE] [SEEDS DIR]
#            [MAX_LEN BYTES]): the target NAME (an executable named NAME in
# the tree's fuzz/ folder) and its short run under ctest, started from the
# files in SEEDS (read only; what it finds new goes to a corpus folder of its
# own) with the dictionary DICT.
function(orvel_fuzz name)
  if(NOT ORVEL_FUZZ)
    return()
  endif()
  cmake_parse_arguments(A "" "DICT;SEEDS;MAX_LEN" "SOURCES;LIBS;INCLUDES" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  if(A_INCLUDES)
    target_include_directories(${name} PRIVATE ${A_INCLUDES})
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  add_dependencies(fuzz ${name})
  if(NOT A_MAX_LEN)
    set(A_MAX_LEN 65536)
  endif()
  set(corpus ${CMAKE_BINARY_DIR}/fuzz/${name}-corpus)
  set(run $<TARGET_FILE:${name}> -max_total_time=${ORVEL_FUZZ_SECONDS} -max_len=${A_MAX_LEN}
      -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix=${corpus}/../${name}-)
  if(A_DICT)
    list(APPEND run -dict=${A_DICT})
  endif()
  list(APPEND run ${corpus})
  if(A_SEEDS)
    list(APPEND run ${A_SEEDS})
  endif()
  file(MAKE_DIRECTORY ${corpus})
  add_test(NAME fuzz.${name} COMMAND ${run})
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT 300)
endfunction()
