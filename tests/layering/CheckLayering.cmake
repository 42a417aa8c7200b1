# Fails when a source file under SOURCE_DIR includes a header of a library above its own,
# or a header of the operating system outside core/OsUtils*, the one place that may.
# The libraries from the bottom up; a folder not named here is a failure too, so that a
# new library is placed in the order before it is used.
set(order core imaging catalogue packages import ui)

include(${CMAKE_CURRENT_LIST_DIR}/SourceFiles.cmake)

set(faults "")
foreach(file IN LISTS files)
  string(REGEX MATCH "^[^/]+" library ${file})
  list(FIND order ${library} rank)
  if(rank EQUAL -1)
    string(APPEND faults "  ${file}: folder ${library} has no place in the layering\n")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${file} system REGEX
       "^[ \t]*#[ \t]*include[ \t]*<(sys/|unistd\\.h|fcntl\\.h|signal\\.h|spawn\\.h|malloc\\.h|dlfcn\\.h|windows\\.h)")
  if(system AND NOT file MATCHES "^core/OsUtils")
    foreach(line IN LISTS system)
      string(STRIP "${line}" line)
      string(APPEND faults "  ${file}: ${line} (system headers belong in core/OsUtils)\n")
    endforeach()
  endif()
  file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^/>\"]+/")
  foreach(line IN LISTS includes)
    # A path that climbs out of the folder would pass by the include folders.
    if(line MATCHES "\\.\\./")
      string(STRIP "${line}" line)
      string(APPEND faults "  ${file}: ${line} (climbs out of ${library})\n")
      continue()
    endif()
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^/>\"]+)/.*" "\\1" used "${line}")
    list(FIND order ${used} used_rank)
    if(used_rank GREATER rank)
      string(STRIP "${line}" line)
      string(APPEND faults "  ${file}: ${line} (${used} is above ${library})\n")
    endif()
  endforeach()
endforeach()

if(faults)
  string(JOIN " < " shown ${order})
  message(FATAL_ERROR "Includes against the layering (${shown}):\n${faults}")
endif()
list(LENGTH files count)
message(STATUS "${count} files keep the layering")
