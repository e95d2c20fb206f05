# Run by CTest: adds one test per test suite of the program suites_program,
# listing them again whenever the program is newer than the last list.
if(NOT EXISTS "${suites_program}")
  add_test(${suites_name}_NOT_BUILT ${suites_name}_NOT_BUILT)
  return()
endif()

if(NOT EXISTS "${suites_file}" OR NOT "${suites_file}" IS_NEWER_THAN "${suites_program}"
   OR NOT "${suites_file}" IS_NEWER_THAN "${CMAKE_CURRENT_LIST_FILE}")
  execute_process(COMMAND "${suites_program}" --gtest_list_tests
    WORKING_DIRECTORY "${suites_dir}" TIMEOUT 60
    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${suites_program} could not list its tests (${status}):\n${listing}\n${errors}")
  endif()
  # A suite's line is its name and a dot, a test's line is indented; either
  # may end in a comment on the type or value of a parameter.
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(suites)
  set(suite "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE " *#.*$" "" line "${line}")
    if(line MATCHES "^([^ ].*)\\.$")
      set(suite "${CMAKE_MATCH_1}")
      list(APPEND suites "${suite}")
      set(count_${suite} 0)
    elseif(line MATCHES "^  ([^ ]+)$" AND NOT suite STREQUAL "")
      # Disabled tests are listed but not run.
      if(NOT suite MATCHES "(^|/)DISABLED_" AND NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
        math(EXPR count_${suite} "${count_${suite}} + 1")
      endif()
    endif()
  endforeach()
  set(script "")
  foreach(suite IN LISTS suites)
    if(count_${suite} EQUAL 0)
      continue()
    endif()
    # Each test had two minutes of its own; a suite has a share of that for
    # each of its tests, enough for a machine loaded well past its cores.
    math(EXPR timeout "120 + 20 * ${count_${suite}}")
    set(name "${suites_name}.${suite}")
    string(APPEND script
      "add_test([==[${name}]==] [==[${suites_program}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${suites_dir}]==] TIMEOUT ${timeout}")
    if(NOT suites_environment STREQUAL "")
      string(APPEND script " ENVIRONMENT [==[${suites_environment}]==]")
    endif()
    string(APPEND script ")\n")
  endforeach()
  file(WRITE "${suites_file}" "${script}")
endif()
include("${suites_file}")
