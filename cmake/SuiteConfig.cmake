# The generated header SuiteConfig.h (target suite_config): the version from
# project() and the install folders relative to the programs' folder.

# Private libraries and helper programs of the suite, beside the system's own.
set(VAPOMON_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/vapomon)
set(VAPOMON_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR}/vapomon)

foreach(dir DATADIR LIBDIR)
    if(IS_ABSOLUTE "${VAPOMON_INSTALL_${dir}}")
        set(VAPOMON_INSTALL_FULL_${dir} "${VAPOMON_INSTALL_${dir}}")
    else()
        set(VAPOMON_INSTALL_FULL_${dir} "${CMAKE_INSTALL_PREFIX}/${VAPOMON_INSTALL_${dir}}")
    endif()
endforeach()
file(RELATIVE_PATH VAPOMON_DATA_FROM_BIN "${CMAKE_INSTALL_FULL_BINDIR}" "${VAPOMON_INSTALL_FULL_DATADIR}")
file(RELATIVE_PATH VAPOMON_LIBEXEC_FROM_BIN "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_LIBEXECDIR}")
file(RELATIVE_PATH VAPOMON_LIB_FROM_BIN "${CMAKE_INSTALL_FULL_BINDIR}" "${VAPOMON_INSTALL_FULL_LIBDIR}")
file(RELATIVE_PATH VAPOMON_LIB_FROM_LIBEXEC "${CMAKE_INSTALL_FULL_LIBEXECDIR}" "${VAPOMON_INSTALL_FULL_LIBDIR}")

configure_file(${CMAKE_CURRENT_LIST_DIR}/SuiteConfig.h.in
               ${PROJECT_BINARY_DIR}/generated/SuiteConfig.h @ONLY)
add_library(suite_config INTERFACE)
target_include_directories(suite_config INTERFACE ${PROJECT_BINARY_DIR}/generated)
