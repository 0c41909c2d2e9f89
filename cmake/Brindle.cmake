# Project-wide compile rules and the helpers every module folder uses.

# The system is an ANSI program in the GBK code page: every narrow literal is
# GBK in the binary. The execution character set is named GB18030, the
# superset whose one- and two-byte codes are exactly GBK's: libstdc++'s own
# <chrono> holds a "\u00b5" that GBK cannot encode and would not compile.
# scripts/check-gbk keeps every literal of the project's own sources within
# GBK, so the bytes are GBK's. clang cannot convert the execution character
# set, so the fuzz build compiles a GBK copy of the tree (scripts/gbk-tree),
# whose string bytes pass through clang unchanged.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-finput-charset=UTF-8 -fexec-charset=GB18030)
else()
  add_compile_options(-Wno-invalid-source-encoding)
endif()
add_compile_options(-Wall -Wextra)

if(BRINDLE_SANITIZE)
  add_compile_options(-fsanitize=${BRINDLE_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${BRINDLE_SANITIZE})
endif()
# The dynamic-type check of the undefined-behaviour sanitizer needs the type
# information of every polymorphic class it meets, and Qt's libraries are
# built without the sanitizer: a call through a Qt object (a widget, an
# event) from instrumented code is reported as the wrong dynamic type. The
# targets that use Qt (the GUI layer and everything linking it, through
# brindle_qt_target) leave that one check out; all other checks stay on.
function(brindle_qt_target target)
  if(BRINDLE_SANITIZE MATCHES "undefined")
    target_compile_options(${target} PUBLIC -fno-sanitize=vptr)
  endif()
endfunction()
if(BRINDLE_FUZZ)
  add_compile_options(-fsanitize=address,undefined,fuzzer-no-link -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

function(brindle_optional_subdirectory dir)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endfunction()

# brindle_library(<target> <SHARED|STATIC|OBJECT> DIR <folder> [LIBS ...])
# Globs the .cpp files of one folder (not its tests/) into a library, so that
# several people can add classes to one module without touching this file.
function(brindle_library target kind)
  cmake_parse_arguments(L "" "DIR" "LIBS;EXCLUDE" ${ARGN})
  if(NOT L_DIR)
    set(L_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${L_DIR}/*.cpp ${L_DIR}/*.c)
  foreach(ex ${L_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "${ex}")
  endforeach()
  if(NOT srcs)
    # A module folder whose classes have not arrived yet.
    set(srcs ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
    file(WRITE ${srcs} "")
  endif()
  add_library(${target} ${kind} ${srcs})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  if(L_LIBS)
    target_link_libraries(${target} PUBLIC ${L_LIBS})
  endif()
endfunction()

# brindle_tests(<label> [DIR <folder>] LIBS ... [ENV ...])
# One test program per tests/*_test.cpp of the folder; every test case is a
# CTest test carrying the module's label, so `ctest -L <label>` runs a module.
function(brindle_tests label)
  cmake_parse_arguments(T "" "DIR" "LIBS;ENV" ${ARGN})
  if(NOT BRINDLE_TESTS)
    return()
  endif()
  if(NOT T_DIR)
    set(T_DIR ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${T_DIR}/*_test.cpp)
  # Every GUI test runs headless; ENV adds variables of the module's own.
  set(env "QT_QPA_PLATFORM=offscreen" ${T_ENV})
  # As the text of a quoted CMake argument.
  string(REPLACE "\\" "\\\\" quoted "${env}")
  string(REPLACE "\"" "\\\"" quoted "${quoted}")
  string(REPLACE "$" "\\$" quoted "${quoted}")
  foreach(src ${srcs})
    get_filename_component(name ${src} NAME_WE)
    set(exe ${label}_${name})
    add_executable(${exe} ${src})
    target_link_libraries(${exe} PRIVATE ${T_LIBS} brindle_testsupport GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${exe}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      TEST_LIST ${exe}_TESTS
      PROPERTIES LABELS ${label})
    # The environment is set by a script of its own that CTest runs after the
    # discovered tests are known: handed to gtest_discover_tests, a list of
    # several variables is split into separate arguments on its way to
    # set_tests_properties and every variable after the first is lost.
    set(env_script ${CMAKE_CURRENT_BINARY_DIR}/${exe}_environment.cmake)
    file(CONFIGURE OUTPUT ${env_script} @ONLY CONTENT
      "foreach(test IN LISTS ${exe}_TESTS)\n  set_tests_properties(\"\${test}\" PROPERTIES ENVIRONMENT \"@quoted@\")\nendforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_script})
  endforeach()
endfunction()

# brindle_fuzz(<name> SOURCE <file> LIBS ...): a libFuzzer target; its seed
# corpus lives in fuzz/corpus/<name>/.
function(brindle_fuzz name)
  cmake_parse_arguments(F "" "SOURCE" "LIBS" ${ARGN})
  if(NOT BRINDLE_FUZZ)
    return()
  endif()
  add_executable(fuzz_${name} ${F_SOURCE})
  target_link_libraries(fuzz_${name} PRIVATE ${F_LIBS})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
endfunction()

# brindle_bench(<name> SOURCES ... LIBS ...): a Google Benchmark program run
# by `scripts/bench <name>`.
function(brindle_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT BRINDLE_BENCH)
    return()
  endif()
  find_package(benchmark REQUIRED)
  add_executable(bench_${name} ${B_SOURCES})
  target_link_libraries(bench_${name} PRIVATE ${B_LIBS} benchmark::benchmark)
endfunction()
