# Shared by the checks of the source tree: `files` becomes the headers and sources
# under SOURCE_DIR, relative to it; a missing or empty folder is an error.
if(NOT SOURCE_DIR)
  get_filename_component(script ${CMAKE_SCRIPT_MODE_FILE} NAME)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<src folder> -P ${script}")
endif()
get_filename_component(SOURCE_DIR ${SOURCE_DIR} ABSOLUTE)
file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
if(NOT files)
  message(FATAL_ERROR "No sources under ${SOURCE_DIR}")
endif()
