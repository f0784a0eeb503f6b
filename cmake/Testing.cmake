# GoogleTest from Debian's sources (/usr/src/googletest), built for whatever target this tree builds.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# The 32-bit tree runs its tests under Wine's 32-bit loader through qemu-i386, where every
# process start costs about a minute. So there a test program that joins the x86 lane (option
# X86) is built as a DLL, and one ctest entry, x86_lane, loads all of them into a single
# process (tests/x86lane). Every other test program is left unbuilt and its entry disabled.
if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(PENDRA_X86_TREE ON)
else()
  set(PENDRA_X86_TREE OFF)
endif()

# pendra_add_test(name SOURCES ... [LIBS ...] [TIMEOUT s] [ENV k=v ...] [X86] [X86_FILTER pattern])
# One test program is one ctest entry: under Wine every process start costs time.
#   X86         the program also proves the 32-bit build: it joins the x86 lane.
#   X86_FILTER  a --gtest_filter for the lane (e.g. "-*TwoThousandFiles*" for a case that
#               only measures bulk, which emulation makes far slower and proves nothing new).
# Everything the caller sets on the target or the test afterwards (include folders,
# definitions, FIXTURES_REQUIRED, ENVIRONMENT) applies in the lane too.
function(pendra_add_test name)
  cmake_parse_arguments(T "X86" "TIMEOUT;X86_FILTER" "SOURCES;LIBS;ENV" ${ARGN})
  if(NOT T_X86_FILTER)
    set(T_X86_FILTER "*")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  if(PENDRA_X86_TREE AND T_X86)
    add_library(${name} SHARED ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/x86lane/lane_entry.cpp)
    set_target_properties(${name} PROPERTIES PREFIX "")
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest)
    # Alone, one member costs one emulated process start: for a developer re-running it.
    add_test(NAME ${name} COMMAND x86lane --member ${name} $<TARGET_FILE:${name}> "${T_X86_FILTER}"
             WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES LABELS x86member
                         PASS_REGULAR_EXPRESSION "\\[x86 lane\\] all [0-9]+ members passed")
    # Read the test's properties once the caller's folder has set them all.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL pendra_x86_lane_join [[${name}]] [[${T_X86_FILTER}]])")
  elseif(PENDRA_X86_TREE)
    add_executable(${name} EXCLUDE_FROM_ALL ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main)
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1 WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES DISABLED TRUE)
  else()
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main)
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1 WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  target_compile_definitions(${name} PRIVATE
    PENDRA_SOURCE_DIR="${CMAKE_SOURCE_DIR}" PENDRA_BINARY_DIR="${CMAKE_BINARY_DIR}")
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
  if(T_ENV)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${T_ENV}")
  endif()
endfunction()

# Runs deferred at the end of a member's folder: records what the lane needs from it.
function(pendra_x86_lane_join name filter)
  get_test_property(${name} ENVIRONMENT env)
  get_test_property(${name} FIXTURES_REQUIRED fixtures)
  get_test_property(${name} TIMEOUT timeout)
  set_property(GLOBAL APPEND PROPERTY PENDRA_X86_MEMBERS ${name})
  set_property(GLOBAL APPEND PROPERTY PENDRA_X86_ARGS --member ${name} $<TARGET_FILE:${name}> "${filter}")
  if(env)
    set_property(GLOBAL APPEND PROPERTY PENDRA_X86_ENV ${env})
  endif()
  if(fixtures)
    set_property(GLOBAL APPEND PROPERTY PENDRA_X86_FIXTURES ${fixtures})
  endif()
  set_property(GLOBAL APPEND PROPERTY PENDRA_X86_TIMEOUTS ${timeout})
endfunction()

# Runs deferred at the end of the whole tree: the one entry that runs every member.
function(pendra_x86_lane_finish)
  get_property(members GLOBAL PROPERTY PENDRA_X86_MEMBERS)
  if(NOT members)
    return()
  endif()
  get_property(args GLOBAL PROPERTY PENDRA_X86_ARGS)
  get_property(env GLOBAL PROPERTY PENDRA_X86_ENV)
  get_property(fixtures GLOBAL PROPERTY PENDRA_X86_FIXTURES)
  get_property(timeouts GLOBAL PROPERTY PENDRA_X86_TIMEOUTS)
  # One process shares one environment: two members asking for different values of one
  # variable cannot share the lane.
  list(REMOVE_DUPLICATES env)
  set(seen "")
  foreach(entry ${env})
    string(REGEX REPLACE "=.*" "" variable "${entry}")
    if(variable IN_LIST seen)
      message(FATAL_ERROR "x86 lane: members set ${variable} to different values (${env})")
    endif()
    list(APPEND seen ${variable})
  endforeach()
  set(total 0)
  foreach(t ${timeouts})
    math(EXPR total "${total} + ${t}")
  endforeach()
  # The lane is meant to stay under 20 minutes; a hang stops at 30 however many members join.
  if(total GREATER 1800)
    set(total 1800)
  endif()
  add_test(NAME x86_lane COMMAND x86lane ${args} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  # A process that Wine or the emulator ends early may exit with 0: only the runner's last
  # line says that every member ran and passed.
  set_tests_properties(x86_lane PROPERTIES LABELS x86lane TIMEOUT ${total}
                       PASS_REGULAR_EXPRESSION "\\[x86 lane\\] all [0-9]+ members passed")
  if(env)
    set_tests_properties(x86_lane PROPERTIES ENVIRONMENT "${env}")
  endif()
  if(fixtures)
    list(REMOVE_DUPLICATES fixtures)
    set_tests_properties(x86_lane PROPERTIES FIXTURES_REQUIRED "${fixtures}")
  endif()
endfunction()

if(PENDRA_X86_TREE)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL pendra_x86_lane_finish)
endif()
