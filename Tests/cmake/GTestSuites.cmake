# A GoogleTest program's tests are registered one test suite a CTest test,
# each run as one process of the program: under the sanitizers a program that
# carries the whole Qt stack takes most of a second to start, more than most
# of its tests take to run. The suites are listed from the built program
# just before CTest runs them, as they are added and removed with the tests.
set(VIMA_GTEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/GTestSuitesAdd.cmake)

# vima_gtest_suites(<target> [ENVIRONMENT <var=value>...])
function(vima_gtest_suites target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "ENVIRONMENT")
  set(prefix ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites)
  file(GENERATE OUTPUT ${prefix}_include.cmake CONTENT
"set(suites_program [==[$<TARGET_FILE:${target}>]==])
set(suites_name [==[${target}]==])
set(suites_dir [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(suites_environment [==[${arg_ENVIRONMENT}]==])
set(suites_file [==[${prefix}.cmake]==])
include([==[${VIMA_GTEST_SUITES_SCRIPT}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${prefix}_include.cmake)
endfunction()
