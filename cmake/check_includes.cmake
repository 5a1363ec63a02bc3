# Reads every source and header of one module folder and fails when an include reaches
# past what the module may use (see VexlorModule.cmake). Run as
#   cmake -DRULES=<rules file> -DROOT=<source root> -DSTAMP=<file to touch> -P check_includes.cmake
include(${RULES})

file(GLOB files ${ROOT}/${FOLDER}/*.cpp ${ROOT}/${FOLDER}/*.h)
set(problems "")

# Which module folder a path (from the root) belongs to: the longest listed folder it
# lies in, or nothing.
function(owner_of path out)
  set(best "")
  foreach(candidate ${FOLDER} ${OTHER_FOLDERS})
    string(LENGTH "${candidate}" length)
    string(LENGTH "${best}" bestLength)
    string(FIND "${path}" "${candidate}/" at)
    if(at EQUAL 0 AND length GREATER bestLength)
      set(best ${candidate})
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

foreach(file ${files})
  file(RELATIVE_PATH shown ${ROOT} ${file})
  get_filename_component(here ${file} DIRECTORY)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${lines})
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<[^>]+>")
      continue()  # the standard library and the system; libraries stay out by linking
    endif()
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      if(FOLDER MATCHES "^platform/")
        continue()  # libraries name their headers through macros (FreeType); only platform/ sees them
      endif()
      list(APPEND problems "${shown}: an include that is not a plain name: ${line}")
      continue()
    endif()
    set(name ${CMAKE_MATCH_1})
    # Searched as the compiler searches: beside the file, then the root, then include/.
    set(found "")
    foreach(base ${here} ${ROOT} ${ROOT}/include)
      if(NOT found AND EXISTS ${base}/${name})
        get_filename_component(found ${base}/${name} ABSOLUTE)
      endif()
    endforeach()
    if(NOT found)
      continue()  # the compiler reports it
    endif()
    file(RELATIVE_PATH target ${ROOT} ${found})
    if(target MATCHES "^\\.\\./")
      list(APPEND problems "${shown}: \"${name}\" lies outside the source tree")
      continue()
    endif()
    owner_of(${target} owner)
    if(owner STREQUAL FOLDER)
      continue()
    endif()
    list(FIND ALLOWED ${target} at)
    if(at GREATER -1)
      continue()
    endif()
    if(target MATCHES "^include/")
      list(APPEND problems
        "${shown}: \"${name}\" declares commands of a module ${LIBRARY} does not use")
    elseif(owner)
      list(APPEND problems
        "${shown}: \"${name}\" is private to ${owner}, or ${LIBRARY} does not use that module")
    else()
      list(APPEND problems "${shown}: \"${name}\" belongs to no module ${LIBRARY} uses")
    endif()
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "${LIBRARY} includes what it may not:\n  ${text}\n"
                      "(a module's USES and the EXPORTS of what it uses are in each folder's CMakeLists.txt)")
endif()
file(TOUCH ${STAMP})
