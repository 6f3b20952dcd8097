# The Windows programs' resources, from resources/ and project(VERSION): each program's icon, its
# manifest and its version information, compiled into it.
#   program_resources(TARGET FILENAME name DESCRIPTION text [PRODUCT text] [LIBRARY])
# FILENAME is the file's name as built (OriginalFilename); a LIBRARY gets the library's manifest,
# whose id Windows reads for a DLL (2), instead of the program's (1).
find_program(BRASKLET_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(BRASKLET_ICOTOOL icotool REQUIRED)

# The icon, drawn once as SVG and rendered at every size the shell asks for; 256 px is kept as
# PNG inside the .ico, as Windows expects of that size, the small ones as bitmaps.
set(icon_dir ${CMAKE_BINARY_DIR}/resources)
set(BRASKLET_ICON_FILE ${icon_dir}/brasklet.ico)
set(icon_svg ${CMAKE_SOURCE_DIR}/resources/brasklet.svg)
set(icon_bitmaps)
foreach(size 16 24 32 48 256)
  set(png ${icon_dir}/brasklet-${size}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_dir}
    COMMAND ${BRASKLET_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${icon_svg}
    DEPENDS ${icon_svg})
  if(size EQUAL 256)
    set(icon_large ${png})
  else()
    list(APPEND icon_bitmaps ${png})
  endif()
endforeach()
add_custom_command(OUTPUT ${BRASKLET_ICON_FILE}
  COMMAND ${BRASKLET_ICOTOOL} -c -o ${BRASKLET_ICON_FILE} ${icon_bitmaps} --raw=${icon_large}
  DEPENDS ${icon_bitmaps} ${icon_large}
  COMMENT "The programs' icon at 16, 24, 32, 48 and 256 px")
add_custom_target(program_icon DEPENDS ${BRASKLET_ICON_FILE})

function(program_resources target)
  cmake_parse_arguments(R "LIBRARY" "FILENAME;DESCRIPTION;PRODUCT" "" ${ARGN})
  if(NOT R_PRODUCT)
    set(R_PRODUCT "Brasklet")
  endif()
  set(NAME ${target})
  set(DESCRIPTION ${R_DESCRIPTION})
  set(VERSION4 ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
  set(RC_NAME ${target})
  set(RC_FILENAME ${R_FILENAME})
  set(RC_DESCRIPTION ${R_DESCRIPTION})
  set(RC_PRODUCT ${R_PRODUCT})
  set(RC_ICON ${BRASKLET_ICON_FILE})
  if(R_LIBRARY)
    set(manifest_in ${CMAKE_SOURCE_DIR}/resources/library.manifest)
    set(RC_MANIFEST_ID 2)
    set(RC_FILETYPE VFT_DLL)
  else()
    set(manifest_in ${CMAKE_SOURCE_DIR}/resources/program.manifest)
    set(RC_MANIFEST_ID 1)
    set(RC_FILETYPE VFT_APP)
  endif()
  set(RC_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
  configure_file(${manifest_in} ${RC_MANIFEST} @ONLY)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/resources/program.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES
    OBJECT_DEPENDS "${BRASKLET_ICON_FILE};${RC_MANIFEST};${CMAKE_SOURCE_DIR}/resources/ids.h")
  add_dependencies(${target} program_icon)
endfunction()
