# `cmake --install <build> --prefix P`: the kinemora command, the host library and the module, the
# embedding library (libkinemora-embed.so, kinemora/Kinemora.h), the public headers under P/include/kinemora/, a CMake package (find_package(Kinemora)) and a
# pkg-config file. Every path inside the tree is relative to it, so the tree still works once P
# is moved: the command finds the host library and the module from where it lies ($ORIGIN), the
# package finds itself from its own folder, and the .pc file from ${pcfiledir}.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(KINEMORA_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Kinemora)
set(KINEMORA_INSTALL_MODULEDIR ${CMAKE_INSTALL_LIBDIR}/kinemora)

# Installed binaries look for their libraries relative to themselves.
set_target_properties(kinemora_player PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
set_target_properties(kinemora PROPERTIES INSTALL_RPATH "$ORIGIN/..")
set_target_properties(kinemora_host kinemora_embed PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS kinemora_math kinemora_host kinemora_embed EXPORT KinemoraTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kinemora
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kinemora)
install(TARGETS kinemora EXPORT KinemoraTargets LIBRARY DESTINATION ${KINEMORA_INSTALL_MODULEDIR})
install(TARGETS kinemora_player EXPORT KinemoraTargets RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Imported targets Kinemora::host (the host library and its headers, math included),
# Kinemora::embed (kinemora/Kinemora.h: scenes loaded and played in a program, with the host),
# Kinemora::module (libkinemora.so, for a host that loads it) and Kinemora::kinemora (the command).
set_target_properties(kinemora_host PROPERTIES EXPORT_NAME host)
set_target_properties(kinemora_math PROPERTIES EXPORT_NAME math)
set_target_properties(kinemora_embed PROPERTIES EXPORT_NAME embed)
set_target_properties(kinemora PROPERTIES EXPORT_NAME module)
set_target_properties(kinemora_player PROPERTIES EXPORT_NAME kinemora)
install(EXPORT KinemoraTargets NAMESPACE Kinemora:: DESTINATION ${KINEMORA_INSTALL_CMAKEDIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/KinemoraConfig.cmake.in
  ${PROJECT_BINARY_DIR}/KinemoraConfig.cmake INSTALL_DESTINATION ${KINEMORA_INSTALL_CMAKEDIR}
  PATH_VARS KINEMORA_INSTALL_MODULEDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/KinemoraConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/KinemoraConfig.cmake ${PROJECT_BINARY_DIR}/KinemoraConfigVersion.cmake
  DESTINATION ${KINEMORA_INSTALL_CMAKEDIR})

configure_file(${PROJECT_SOURCE_DIR}/cmake/kinemora.pc.in ${PROJECT_BINARY_DIR}/kinemora.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/kinemora.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
