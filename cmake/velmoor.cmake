# Shared compile settings for every target of the project.
add_library(velmoor_warnings INTERFACE)
target_compile_options(velmoor_warnings INTERFACE -Wall -Wextra $<$<BOOL:${VELMOOR_WERROR}>:-Werror>)

if(VELMOOR_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

if(VELMOOR_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VELMOOR_FUZZ needs clang (CXX=clang++)")
  endif()
  # Undefined behaviour stops the run like a crash, so the fuzzer keeps the input.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# velmoor_add_test(NAME name SOURCES ... LIBS ...): a GoogleTest executable run through CTest.
function(velmoor_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT VELMOOR_TESTS)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} velmoor_warnings GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "VELMOOR_BUILD_DIR=${CMAKE_BINARY_DIR}")
endfunction()

# velmoor_add_fuzzer(NAME name SOURCES ... LIBS ...): a libFuzzer target, built only with VELMOOR_FUZZ.
function(velmoor_add_fuzzer)
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT VELMOOR_FUZZ)
    return()
  endif()
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS} velmoor_warnings)
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${F_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()

# velmoor_add_test_program(NAME name SOURCES ... LIBS ...): a program that only the tests run.
function(velmoor_add_test_program)
  cmake_parse_arguments(P "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT VELMOOR_TESTS)
    return()
  endif()
  add_executable(${P_NAME} ${P_SOURCES})
  target_link_libraries(${P_NAME} PRIVATE ${P_LIBS} velmoor_warnings)
endfunction()

# velmoor_add_benchmark(NAME name SOURCES ... LIBS ...): a benchmark program, in bench/ of the
# build tree; Google Benchmark is linked when LIBS names it.
function(velmoor_add_benchmark)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT VELMOOR_BENCHMARKS)
    return()
  endif()
  if("benchmark::benchmark" IN_LIST B_LIBS)
    find_package(benchmark REQUIRED)
  endif()
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} velmoor_warnings)
  set_target_properties(${B_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
