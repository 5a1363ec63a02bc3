# Installing the engine.
#
# What is installed (under the prefix, lib standing for the platform's library folder):
#   lib/libvexlor.so             the whole engine as one shared library
#   include/vexlor.h, include/vexlor/*.h   the public headers (every one there is)
#   lib/cmake/vexlor/            the CMake package: find_package(vexlor) gives vexlor::vexlor
#   lib/pkgconfig/vexlor.pc      for pkg-config
#   share/doc/vexlor/            the command reference and the examples, which build on their
#                                own against the installed engine
#
# Why one shared library: in the tree the engine is many static libraries with a cycle
# among them (the core fills every module's link slot) and private dependencies on SDL2,
# FreeType, fontconfig and, as modules land, OpenAL, libsndfile, ENet, libcurl and more.
# Installed as static archives, every program would have to find and link all of those in
# the right order, and every new module would change what programs must name. The shared
# library takes all module libraries whole and records its own dependencies, so a program
# names one library and needs only our headers; a module that brings a new dependency
# changes nothing for it.
#
# The engine needs nothing else from the prefix at run time: fonts come from fontconfig
# (the DejaVu fonts), MIDI music from the General MIDI SoundFont of the system's
# sounds/sf2 folder, and cursor files from the program's current folder.
#
# An instrumented engine (sanitizers, fuzzing) is for this tree's own tests: nothing is
# installed from such a build. -DVEXLOR_INSTALL=OFF leaves the shared library out too (the
# engine's libraries are then compiled as before, without position-independent code).
option(VEXLOR_INSTALL "Build libvexlor.so and the rules that install the engine" ON)
if(NOT VEXLOR_INSTALL OR VEXLOR_SANITIZE OR VEXLOR_FUZZ)
  return()
endif()
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# Every engine library, compiled so it can go into a shared library. Calls between
# functions of the engine bind inside it (no interposition), so they cost what they cost
# in a static link.
# (Libraries made outside vexlor_module, such as the device's, list themselves in
# VEXLOR_OTHER_LIBRARIES.)
get_property(engine_libraries GLOBAL PROPERTY VEXLOR_MODULE_LIBRARIES)
get_property(other_libraries GLOBAL PROPERTY VEXLOR_OTHER_LIBRARIES)
list(APPEND engine_libraries ${other_libraries} vexlor_platform)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/vexlor_shared.cpp
     "// libvexlor.so is made of the engine's libraries; it has no code of its own.\n")
add_library(vexlor_shared SHARED ${CMAKE_CURRENT_BINARY_DIR}/vexlor_shared.cpp)
set(whole_archives "")
foreach(library ${engine_libraries})
  set_target_properties(${library} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_compile_options(${library} PRIVATE -fno-semantic-interposition)
  list(APPEND whole_archives $<TARGET_FILE:${library}>)
  add_dependencies(vexlor_shared ${library})
endforeach()
# Object libraries built into one of the above (the software device's, inside the device's
# library) are compiled the same way.
get_property(object_libraries GLOBAL PROPERTY VEXLOR_OBJECT_LIBRARIES)
foreach(library ${object_libraries})
  set_target_properties(${library} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_compile_options(${library} PRIVATE -fno-semantic-interposition)
endforeach()
# Every object of every library goes in (a static link would drop what the program does
# not call); `vexlor` then brings the libraries' own dependencies.
target_link_options(vexlor_shared PRIVATE
  -Wl,--whole-archive ${whole_archives} -Wl,--no-whole-archive
  -Wl,--no-undefined -Wl,-Bsymbolic-functions)
target_link_libraries(vexlor_shared PRIVATE vexlor)
target_include_directories(vexlor_shared INTERFACE
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
target_compile_features(vexlor_shared INTERFACE cxx_std_20)
set_target_properties(vexlor_shared PROPERTIES
  OUTPUT_NAME vexlor
  EXPORT_NAME vexlor
  VERSION ${PROJECT_VERSION}
  SOVERSION ${PROJECT_VERSION_MAJOR})

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/vexlor)
install(TARGETS vexlor_shared EXPORT vexlorTargets LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/vexlor.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/vexlor DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.h")
install(EXPORT vexlorTargets NAMESPACE vexlor:: DESTINATION ${package_dir})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/vexlorConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/vexlorConfig.cmake INSTALL_DESTINATION ${package_dir})
# Before 1.0 a new minor version may change the commands.
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/vexlorConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/vexlorConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/vexlorConfigVersion.cmake
        DESTINATION ${package_dir})

# The pkg-config file finds the prefix from its own place, so the installed tree can be
# moved (and installed with `cmake --install --prefix` elsewhere than configured).
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(VEXLOR_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH up /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
  string(REGEX REPLACE "/$" "" up "${up}")
  set(VEXLOR_PC_PREFIX "\${pcfiledir}/${up}")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/vexlor.pc.in ${CMAKE_CURRENT_BINARY_DIR}/vexlor.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/vexlor.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

set(doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/vexlor)
install(FILES ${PROJECT_SOURCE_DIR}/docs/commands.md DESTINATION ${doc_dir} OPTIONAL)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples DESTINATION ${doc_dir})
