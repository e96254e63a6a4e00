# The release bundle for the tablet: the static binary, the font licence and
# the install notes, as vantrel-<version>-linux-aarch64.tar.gz in the build dir.
set(bundle_name vantrel-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
set(bundle_dir ${CMAKE_BINARY_DIR}/${bundle_name})
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/${bundle_name}.tar.gz
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${bundle_dir}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${bundle_dir}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:vantrel> ${bundle_dir}/vantrel
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/fonts/LICENSE ${bundle_dir}/FONT-LICENSE
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/INSTALL.txt ${bundle_dir}/INSTALL.txt
  COMMAND ${CMAKE_COMMAND} -E tar czf ${bundle_name}.tar.gz ${bundle_name}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  DEPENDS vantrel ${PROJECT_SOURCE_DIR}/packaging/INSTALL.txt ${PROJECT_SOURCE_DIR}/fonts/LICENSE
  COMMENT "Bundling ${bundle_name}.tar.gz")
add_custom_target(bundle DEPENDS ${CMAKE_BINARY_DIR}/${bundle_name}.tar.gz)
