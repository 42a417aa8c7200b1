# Sources include one another as "folder/Header.h". Each library publishes an include
# folder that holds only a link named after its own folder, so a library reaches the
# headers of itself and of the libraries it links, and an include of a library above
# it fails to compile instead of linking by accident.
function(quillon_library_headers target folder)
  set(root ${CMAKE_BINARY_DIR}/include/${folder})
  if(NOT EXISTS ${root}/${folder})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${root})
endfunction()
