# Sources of the working copy that need no Win32: the provider builds them into
# orvik_workcopy, and the native test tree builds them alone under the sanitizers.
set(WORKCOPY_PORTABLE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PathText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AdminText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RootText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AttributeRules.cpp)
