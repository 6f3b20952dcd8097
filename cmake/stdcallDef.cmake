# Reads a .def file whose names carry their i686 stdcall argument sizes (InitDll@0). x86_64
# has no such decoration, so there the sizes are stripped.
function(read_stdcall_def def_file out_var)
  file(READ ${def_file} text)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    string(REGEX REPLACE "@[0-9]+" "" text "${text}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${def_file})
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()
