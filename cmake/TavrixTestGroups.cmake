# CTest tests made of gtest suites: each suite (or each chunk of a long suite) runs in one
# process, so the sanitizers' start and exit and Qt's start are paid once per suite rather than
# once per test. gtest names every failing test in the output. The list of tests is read when
# ctest starts, after the executable was built (as gtest_discover_tests' PRE_TEST mode does).
#
# TAVRIX_TESTS_ONE_BY_ONE=1 in ctest's environment runs every test in its own process instead,
# for `ctest -R Suite.Test`.
set(TAVRIX_TEST_GROUPS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/TavrixTestGroupsList.cmake)

# tavrix_add_test_groups(<target> CHUNK <tests per process> TIMEOUT <seconds for one test>
#                        [ALONE <Suite.Test>...] [PROPERTIES <ctest properties>...])
# ALONE tests (Suite.Test, or Suite.* for each test of a suite) run in a process of their own. Every process gets the target's CROSSCOMPILING_EMULATOR
# (its launcher) and a timeout that grows with the number of tests it runs.
function(tavrix_add_test_groups target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "CHUNK;TIMEOUT" "ALONE;PROPERTIES")
  get_property(launcher TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR)
  set(base ${CMAKE_CURRENT_BINARY_DIR}/${target}_groups)
  foreach(list IN ITEMS launcher arg_ALONE arg_PROPERTIES)
    set(quoted_${list} "")
    foreach(word IN LISTS ${list})
      string(APPEND quoted_${list} " [==[${word}]==]")
    endforeach()
  endforeach()
  string(CONCAT content
    "set(mode grouped)\n"
    "if(\"\$ENV{TAVRIX_TESTS_ONE_BY_ONE}\")\n"
    "  set(mode one-by-one)\n"
    "endif()\n"
    "set(tests_file \"${base}_\${mode}.cmake\")\n"
    "if(NOT EXISTS \"$<TARGET_FILE:${target}>\")\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "  return()\n"
    "endif()\n"
    "if(NOT EXISTS \"\${tests_file}\" OR\n"
    "   NOT \"\${tests_file}\" IS_NEWER_THAN \"$<TARGET_FILE:${target}>\" OR\n"
    "   NOT \"\${tests_file}\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")\n"
    "  include(\"${TAVRIX_TEST_GROUPS_SCRIPT}\")\n"
    "  tavrix_list_test_groups(\n"
    "    EXECUTABLE [==[$<TARGET_FILE:${target}>]==]\n"
    "    LAUNCHER${quoted_launcher}\n"
    "    WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==]\n"
    "    CHUNK ${arg_CHUNK}\n"
    "    TIMEOUT ${arg_TIMEOUT}\n"
    "    MODE \${mode}\n"
    "    ALONE${quoted_arg_ALONE}\n"
    "    PROPERTIES${quoted_arg_PROPERTIES}\n"
    "    OUTPUT \"\${tests_file}\")\n"
    "endif()\n"
    "include(\"\${tests_file}\")\n")
  file(GENERATE OUTPUT ${base}_include.cmake CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${base}_include.cmake)
endfunction()
