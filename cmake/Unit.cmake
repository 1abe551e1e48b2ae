# kv_unit(<Name> [LINKS <targets>...] [TEST_LINKS <targets>...] [TEST_LABELS <labels>...])
#
# Declares the unit in the current folder: a static library of every *.cpp that is not
# a test, and, when *_test.cpp files exist, one test program whose GoogleTest cases each
# become their own CTest entry (so every case runs in a process of its own).
# Headers are included as "<Unit>/<File>.h": the folder above the unit is on the path.
# TEST_LABELS label the unit's test cases (the thread-sanitizer build runs those labelled
# "threaded").
#
# kv_qt_unit(<Name> ...) is the same for a unit with windows: Qt Widgets linked, moc run, and a
# test main that starts a QApplication on the offscreen platform. Only such units may use Qt;
# scripts/test checks that no other unit includes or links it.
#
# kv_program(<Name> SOURCES <files>... [LINKS <targets>...]) builds a program into the one
# bin/ folder of the build tree, so that programs find each other beside the running one, and
# tests that it answers --help with its usage (kv_usage_test).

function(kv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                           -Woverloaded-virtual -Wimplicit-fallthrough)
  # GCC 12 at -O2 reports overlaps that cannot happen inside libstdc++'s own string copies
  # (assigning a literal to a std::u16string, for one); the warning says nothing about our code.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(KV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# kv_header_check(<target> <root> [LINKS <targets>...]): with KV_HEADER_CHECK, every header of
# the current folder is compiled on its own, included twice in a file of its own as its path
# from <root>, with what <target> and LINKS bring. A header that does not include what it uses,
# or cannot be included twice, fails the build. The strict build compiles the libraries in
# unity batches, where a missing include could hide behind an earlier file of the batch.
function(kv_header_check target root)
  if(NOT KV_HEADER_CHECK)
    return()
  endif()
  cmake_parse_arguments(H "" "" "LINKS" ${ARGN})
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT headers)
    return()
  endif()
  set(checks)
  foreach(header IN LISTS headers)
    file(RELATIVE_PATH included ${root} ${header})
    string(MAKE_C_IDENTIFIER ${included} stem)
    set(check ${CMAKE_CURRENT_BINARY_DIR}/header_check/${stem}.cpp)
    file(CONFIGURE OUTPUT ${check} CONTENT "#include \"${included}\"\n#include \"${included}\"\n")
    list(APPEND checks ${check})
  endforeach()
  add_library(${target}_header_check OBJECT ${checks})
  set_target_properties(${target}_header_check PROPERTIES UNITY_BUILD OFF)
  target_link_libraries(${target}_header_check PRIVATE ${target} ${H_LINKS})
  kv_warnings(${target}_header_check)
endfunction()

function(kv_unit name)
  cmake_parse_arguments(U "QT" "" "LINKS;TEST_LINKS;TEST_LABELS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "_test\\.cpp$")
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)

  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/..)
    target_link_libraries(${name} PUBLIC ${U_LINKS})
    kv_warnings(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/..)
    target_link_libraries(${name} INTERFACE ${U_LINKS})
  endif()

  if(U_QT)
    set(test_main PlatformQtTesting)
    if(sources)
      set_target_properties(${name} PROPERTIES AUTOMOC ON)
    endif()
  else()
    set(test_main GTest::gtest_main)
  endif()

  kv_header_check(${name} ${CMAKE_CURRENT_SOURCE_DIR}/.. LINKS ${U_TEST_LINKS} PlatformTesting
                  GTest::gmock ${test_main})

  if(tests)
    add_executable(${name}_tests ${tests})
    target_link_libraries(${name}_tests PRIVATE ${name} ${U_TEST_LINKS} PlatformTesting
                                                GTest::gmock ${test_main})
    if(U_QT)
      set_target_properties(${name}_tests PROPERTIES AUTOMOC ON)
    endif()
    kv_warnings(${name}_tests)
    set(test_properties ENVIRONMENT "KV_TEST_PROGRAM=$<TARGET_FILE:${name}_tests>")
    if(U_TEST_LABELS)
      list(APPEND test_properties LABELS "${U_TEST_LABELS}")
    endif()
    gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                         PROPERTIES ${test_properties})
  endif()
endfunction()

function(kv_qt_unit name)
  cmake_parse_arguments(Q "" "" "LINKS;TEST_LINKS" ${ARGN})
  kv_unit(${name} QT LINKS ${Q_LINKS} Qt6::Widgets TEST_LINKS ${Q_TEST_LINKS} Qt6::Test)
endfunction()

function(kv_program name)
  cmake_parse_arguments(P "QT" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  target_link_libraries(${name} PRIVATE ${P_LINKS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  if(P_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${name} PRIVATE Qt6::Widgets)
  endif()
  kv_warnings(${name})
  kv_usage_test(${name})
endfunction()

# kv_usage_test(<program>): a test that the program answers --help with its usage.
function(kv_usage_test name)
  add_test(NAME ProgramUsage.${name} COMMAND ${name} --help)
  set_tests_properties(ProgramUsage.${name} PROPERTIES PASS_REGULAR_EXPRESSION "Usage: ${name} ")
endfunction()
