# pwt_version_resource(target "File description" [MANIFEST])
#
# Gives a program or library of the system its version block and, with
# MANIFEST (for the shipped GUI programs), the application manifest (common
# controls 6, system DPI awareness, asInvoker) and the program icon that
# Explorer shows for the file. Both go in through one generated .rc file, so no
# target carries manifest pragmas or linker tricks of its own.
# Includable from a project of its own (the 64-bit build) as well.

set(PWT_VERSION_DIR ${CMAKE_CURRENT_LIST_DIR})

if(NOT DEFINED PROJECT_VERSION_MAJOR OR PROJECT_VERSION_MAJOR STREQUAL "")
  set(PROJECT_VERSION_MAJOR 3)
  set(PROJECT_VERSION_MINOR 0)
  set(PROJECT_VERSION_PATCH 0)
endif()
if(PROJECT_VERSION_MINOR LESS 10)
  set(PWT_VERSION_TEXT "${PROJECT_VERSION_MAJOR}.0${PROJECT_VERSION_MINOR}")
else()
  set(PWT_VERSION_TEXT "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}")
endif()
if(NOT PROJECT_VERSION_PATCH)
  set(PROJECT_VERSION_PATCH 0)
endif()
set(PWT_VERSION_INCLUDE_DIR ${CMAKE_BINARY_DIR}/resources/generated)
configure_file(${PWT_VERSION_DIR}/pwtversion.h.in ${PWT_VERSION_INCLUDE_DIR}/pwtversion.h @ONLY)

function(pwt_version_resource target description)
  cmake_parse_arguments(PWT_VR "MANIFEST" "" "" ${ARGN})
  # Variables of the including folder are not seen by other folders.
  set(PWT_VERSION_DIR ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  set(PWT_VERSION_INCLUDE_DIR ${CMAKE_BINARY_DIR}/resources/generated)
  get_target_property(_type ${target} TYPE)
  if(_type STREQUAL "EXECUTABLE")
    set(PWT_VR_FILETYPE VFT_APP)
    set(_manifest_id 1)   # CREATEPROCESS_MANIFEST_RESOURCE_ID
  elseif(_type STREQUAL "SHARED_LIBRARY" OR _type STREQUAL "MODULE_LIBRARY")
    set(PWT_VR_FILETYPE VFT_DLL)
    set(_manifest_id 2)   # ISOLATIONAWARE_MANIFEST_RESOURCE_ID
  else()
    message(FATAL_ERROR "pwt_version_resource: ${target} is neither a program nor a library")
  endif()
  set(PWT_VR_DESCRIPTION "${description}")
  set(PWT_VR_INTERNAL "${target}")
  get_target_property(_out ${target} OUTPUT_NAME)
  if(_out)
    set(PWT_VR_INTERNAL "${_out}")
  endif()
  # The file name is only known at generation time (prefix, suffix).
  set(PWT_VR_FILE "$<TARGET_FILE_NAME:${target}>")
  set(_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}.version)
  set(PWT_VR_MANIFEST_LINE "")
  if(PWT_VR_MANIFEST)
    configure_file(${PWT_VERSION_DIR}/version/program.manifest.in ${_dir}/${target}.manifest @ONLY)
    set(PWT_VR_MANIFEST_LINE "${_manifest_id} 24 \"${_dir}/${target}.manifest\"")
    # The lowest icon ID is the one Explorer shows.
    if(TARGET pwtart AND _type STREQUAL "EXECUTABLE")
      get_target_property(_art pwtart PWT_ART_DIR)
      string(APPEND PWT_VR_MANIFEST_LINE "\n1 ICON \"${_art}/program621.ico\"")
      add_dependencies(${target} pwtart)
      set(_icon ${_art}/program621.ico)
    endif()
  endif()
  configure_file(${PWT_VERSION_DIR}/version/version.rc.in ${_dir}/version.rc.in @ONLY)
  file(GENERATE OUTPUT ${_dir}/version.rc INPUT ${_dir}/version.rc.in)
  target_sources(${target} PRIVATE ${_dir}/version.rc)
  set_source_files_properties(${_dir}/version.rc PROPERTIES
    GENERATED ON
    INCLUDE_DIRECTORIES "${PWT_VERSION_INCLUDE_DIR}"
    OBJECT_DEPENDS "${PWT_VERSION_INCLUDE_DIR}/pwtversion.h;${_dir}/${target}.manifest;${_icon}")
  if(NOT PWT_VR_MANIFEST)
    set_source_files_properties(${_dir}/version.rc PROPERTIES OBJECT_DEPENDS "${PWT_VERSION_INCLUDE_DIR}/pwtversion.h")
  endif()
endfunction()
