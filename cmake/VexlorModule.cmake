# One library per module folder, and the include rule that keeps modules apart.
#
# A folder's CMakeLists.txt calls vexlor_module() once:
#
#   vexlor_module(
#     USES     vexlor_core vexlor_platform_gpu   # the libraries this module may use
#     EXPORTS  display_module.h                  # its headers that users of it may include
#     COMMANDS vexlor/display.h                  # the public headers whose commands it implements
#     EXCLUDE  some_file.cpp)                    # sources of the folder left out of this build
#
# The library is vexlor_<folder, slashes as underscores> and holds every .cpp of the folder.
# A folder with no sources yet makes no library. Every header of the folder that EXPORTS does
# not name is private to the module. A platform folder that gives no EXPORTS offers all of
# its headers.
#
# Why a checking step and not include directories alone: every header lives under the one
# source root, and modules name headers from that root ("platform/gpu/device.h"). Any include
# directory that lets a module find the headers it may use therefore also finds every other
# module's private headers, and a relative "../" include walks past any directory list. So
# each library's files are read before it compiles (check_includes.cmake): an include is
# resolved the way the compiler resolves it, and the build stops when it names a private
# header of another module, a module the library does not use, or is not a plain quoted or
# angled name. The include directories still do what they can: the engine libraries export
# include/ only, so nothing outside the engine sees its private tree.

set(VEXLOR_MODULE_DIR ${CMAKE_CURRENT_LIST_DIR})

function(vexlor_library_name folder out)
  string(REPLACE "/" "_" name "${folder}")
  set(${out} vexlor_${name} PARENT_SCOPE)
endfunction()

function(vexlor_module)
  cmake_parse_arguments(ARG "" "" "USES;EXPORTS;COMMANDS;EXCLUDE" ${ARGN})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  vexlor_library_name(${folder} library)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(excluded ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  if(NOT sources)
    return()
  endif()

  add_library(${library} STATIC ${sources})
  target_include_directories(${library}
    PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include
    INTERFACE $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>)
  target_link_libraries(${library} PRIVATE ${ARG_USES})
  set_target_properties(${library} PROPERTIES
    VEXLOR_FOLDER "${folder}"
    VEXLOR_USES "${ARG_USES}"
    VEXLOR_EXPORTS "${ARG_EXPORTS}"
    VEXLOR_COMMANDS "${ARG_COMMANDS}")
  set_property(GLOBAL APPEND PROPERTY VEXLOR_MODULE_LIBRARIES ${library})
endfunction()

# The folder a library was made from: its own record, else its name read back
# (libraries made outside vexlor_module, such as the device's).
function(vexlor_folder_of library out)
  set(folder "")
  if(TARGET ${library})
    get_target_property(folder ${library} VEXLOR_FOLDER)
  endif()
  if(NOT folder)
    set(folder "")
    foreach(candidate ${VEXLOR_FOLDERS})
      vexlor_library_name(${candidate} name)
      if(name STREQUAL library)
        set(folder ${candidate})
      endif()
    endforeach()
  endif()
  set(${out} "${folder}" PARENT_SCOPE)
endfunction()

# Headers a library offers its users, as paths from the source root.
function(vexlor_exports_of library out)
  vexlor_folder_of(${library} folder)
  set(result "")
  if(folder)
    set(exports "")
    if(TARGET ${library})
      get_target_property(exports ${library} VEXLOR_EXPORTS)
    endif()
    if(NOT exports)
      file(GLOB headers RELATIVE ${PROJECT_SOURCE_DIR}/${folder} ${PROJECT_SOURCE_DIR}/${folder}/*.h)
      set(exports ${headers})
    endif()
    foreach(header ${exports})
      list(APPEND result ${folder}/${header})
    endforeach()
  endif()
  if(TARGET ${library})
    get_target_property(commands ${library} VEXLOR_COMMANDS)
    foreach(header ${commands})
      list(APPEND result include/${header})
    endforeach()
  endif()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# After every folder is in: writes each library's rule file and hangs the check in front
# of its compilation.
function(vexlor_check_module_includes)
  get_property(libraries GLOBAL PROPERTY VEXLOR_MODULE_LIBRARIES)
  foreach(library ${libraries})
    get_target_property(folder ${library} VEXLOR_FOLDER)
    get_target_property(uses ${library} VEXLOR_USES)
    vexlor_exports_of(${library} allowed)
    foreach(used ${uses})
      vexlor_exports_of(${used} offered)
      list(APPEND allowed ${offered})
    endforeach()
    # Folders that belong to other libraries even when they sit inside this one's folder.
    set(others "")
    foreach(candidate ${VEXLOR_FOLDERS})
      if(NOT candidate STREQUAL folder)
        list(APPEND others ${candidate})
      endif()
    endforeach()
    set(rules ${CMAKE_BINARY_DIR}/include_rules/${library}.cmake)
    file(WRITE ${rules}.new
      "set(LIBRARY ${library})\nset(FOLDER ${folder})\n"
      "set(ALLOWED \"${allowed}\")\nset(OTHER_FOLDERS \"${others}\")\n")
    file(COPY_FILE ${rules}.new ${rules} ONLY_IF_DIFFERENT)
    file(GLOB files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp
                                      ${PROJECT_SOURCE_DIR}/${folder}/*.h)
    set(stamp ${CMAKE_BINARY_DIR}/include_rules/${library}.checked)
    add_custom_command(OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -DRULES=${rules} -DROOT=${PROJECT_SOURCE_DIR} -DSTAMP=${stamp}
              -P ${VEXLOR_MODULE_DIR}/check_includes.cmake
      DEPENDS ${files} ${rules} ${VEXLOR_MODULE_DIR}/check_includes.cmake
      COMMENT "Checking the includes of ${library}"
      VERBATIM)
    add_custom_target(${library}_includes DEPENDS ${stamp})
    add_dependencies(${library} ${library}_includes)
  endforeach()
endfunction()
