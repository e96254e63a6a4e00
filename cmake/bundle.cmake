# The release bundle: vantrel-<version>-linux-<processor>.tar.gz in the build
# dir, unpacking to one folder vantrel/ that is the tablet launcher's app
# folder as it stands: the program, its manifest and icon, the font licence,
# INSTALL.txt and the scripts that copy the folder into the launcher.
set(bundle_name vantrel-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
set(VANTREL_BUNDLE_FILE ${CMAKE_BINARY_DIR}/${bundle_name}.tar.gz)
set(bundle_stage ${CMAKE_BINARY_DIR}/bundle)
set(bundle_dir ${bundle_stage}/vantrel)
file(MAKE_DIRECTORY ${bundle_stage})

# The icon is drawn by a tool that runs here, on the build machine. A cross
# build makes that tool in a host build of this same tree, configured and
# built on demand under host/, with only the drawing code and the tool in it.
if(CMAKE_CROSSCOMPILING)
  include(ExternalProject)
  set(icon_tool ${CMAKE_BINARY_DIR}/host/packaging/icon/vantrel-icon)
  ExternalProject_Add(host_icon_tool
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/host
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DVANTREL_TESTS=OFF -DVANTREL_BENCH=OFF
               -DVANTREL_DESKTOP_TOOLS=OFF -DVANTREL_STATIC=OFF
               -DVANTREL_FONT_DIR=${VANTREL_FONT_DIR}
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target vantrel-icon
    # The tool's own build decides whether anything changed.
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${icon_tool}
    INSTALL_COMMAND ""
    EXCLUDE_FROM_ALL ON)
  set(icon_deps host_icon_tool ${icon_tool})
else()
  set(icon_tool $<TARGET_FILE:vantrel-icon>)
  set(icon_deps vantrel-icon)
endif()

add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/icon.png
  COMMAND ${icon_tool} ${CMAKE_BINARY_DIR}/icon.png
  DEPENDS ${icon_deps}
  COMMENT "Drawing the launcher icon")

# INSTALL.txt names this very bundle, so its commands work as written.
configure_file(${PROJECT_SOURCE_DIR}/packaging/INSTALL.txt ${CMAKE_BINARY_DIR}/INSTALL.txt @ONLY)
set(bundle_files
    ${PROJECT_SOURCE_DIR}/packaging/external.manifest.json
    ${CMAKE_BINARY_DIR}/INSTALL.txt
    ${PROJECT_SOURCE_DIR}/packaging/install.sh
    ${PROJECT_SOURCE_DIR}/packaging/uninstall.sh)
add_custom_command(
  OUTPUT ${VANTREL_BUNDLE_FILE}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${bundle_dir}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${bundle_dir}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:vantrel> ${bundle_dir}/vantrel
  COMMAND ${CMAKE_COMMAND} -E copy ${bundle_files} ${CMAKE_BINARY_DIR}/icon.png ${bundle_dir}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/fonts/LICENSE ${bundle_dir}/FONT-LICENSE
  COMMAND ${CMAKE_COMMAND} -E tar czf ${VANTREL_BUNDLE_FILE} vantrel
  WORKING_DIRECTORY ${bundle_stage}
  DEPENDS vantrel ${bundle_files} ${CMAKE_BINARY_DIR}/icon.png ${PROJECT_SOURCE_DIR}/fonts/LICENSE
  COMMENT "Bundling ${bundle_name}.tar.gz")
add_custom_target(bundle DEPENDS ${VANTREL_BUNDLE_FILE})
