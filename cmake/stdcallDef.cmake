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

# The export lines of such a .def (as read above, keywords such as PRIVATE kept), one list item
# each, without the header, comments or blank lines.
function(read_stdcall_exports def_file out_var)
  read_stdcall_def(${def_file} text)
  string(REGEX REPLACE "^.*\nEXPORTS[ \t]*\n" "" text "${text}")
  string(REGEX REPLACE ";[^\n]*" "" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(exports "")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line)
      list(APPEND exports "${line}")
    endif()
  endforeach()
  set(${out_var} "${exports}" PARENT_SCOPE)
endfunction()
