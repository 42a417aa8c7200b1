cmake_minimum_required(VERSION 3.20)
# Fails when a source file under SOURCE_DIR keeps state for the whole process: a
# variable defined outside any function (a shared one needs an `extern` in a header),
# or a function's static variable. Constants are fine, and so are the guards of a
# one-time initialisation. State belongs to objects made in main and handed on.
# The one exception is the prompts' test seam, which is inactive outside tests.
set(allowed "ui/PromptScript.cpp")

include(${CMAKE_CURRENT_LIST_DIR}/SourceFiles.cmake)

set(faults "")
foreach(file IN LISTS files)
  if(file IN_LIST allowed)
    continue()
  endif()
  # `extern T name;`, or `T name;`, `T name = ...;`, `T name{...};` at the start of a line
  # (namespace scope), or `static T name...;` anywhere.
  file(STRINGS ${SOURCE_DIR}/${file} candidates REGEX
       "^(extern[ \t]+[^\"(]*;|[A-Za-z_][A-Za-z0-9_:<>, *&]*[ \t*&]+[A-Za-z_][A-Za-z0-9_]*[ \t]*(=.*|{.*})?;|[ \t]*static[ \t]+[A-Za-z_][A-Za-z0-9_:<>, *&]*[ \t*&]+[A-Za-z_][A-Za-z0-9_]*[ \t]*(=.*|{.*})?;)[ \t]*(//.*)?$")
  foreach(line IN LISTS candidates)
    string(STRIP "${line}" line)
    # What stands before the initialiser decides: a declaration of a function, a type or
    # an alias, a constant or a once-guard is no state; nor are the words of a script.
    string(REGEX REPLACE "[ \t]*(=.*|{.*}|;.*)$" "" declared "${line}")
    if(declared MATCHES "\\(|^(class|struct|union|enum|using|typedef|namespace|friend|template|return|delete|goto|case) "
       OR declared MATCHES "(^|[ \t<,])(const|constexpr|constinit)[ \t>]|std::once_flag"
       OR declared MATCHES "^[A-Z_ ]+$")
      continue()
    endif()
    string(APPEND faults "  ${file}: ${line}\n")
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "State kept for the whole process (make it a member of an object "
                      "that main hands on):\n${faults}")
endif()
list(LENGTH files count)
message(STATUS "${count} files keep no process-wide state")
