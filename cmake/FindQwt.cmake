# Finds Qwt for Qt 6: first as built by scripts/bootstrap.sh into a fixed
# prefix (or QWT_ROOT), then a distribution's Qwt for Qt 6 (library qwt-qt6).
# Defines the imported target Qwt::Qwt, and Qwt_PRIVATE when the library is
# not the system's own, so that an installed suite must carry it.

set(_qwt_hints ${QWT_ROOT} $ENV{QWT_ROOT} /opt/qwt-6.3.0-qt6)

find_path(Qwt_INCLUDE_DIR NAMES qwt_global.h
          HINTS ${_qwt_hints} PATH_SUFFIXES include
          NO_DEFAULT_PATH)
find_library(Qwt_LIBRARY NAMES qwt
             HINTS ${_qwt_hints} PATH_SUFFIXES lib
             NO_DEFAULT_PATH)
if(Qwt_INCLUDE_DIR AND Qwt_LIBRARY)
    set(Qwt_PRIVATE ON)
else()
    # A distribution's build names itself after the Qt it is for; Qt 5's
    # plain "qwt" of the same folders would not link.
    find_path(Qwt_INCLUDE_DIR NAMES qwt_global.h PATH_SUFFIXES qwt-qt6 qt6/qwt qwt6-qt6)
    find_library(Qwt_LIBRARY NAMES qwt-qt6)
    set(Qwt_PRIVATE OFF)
endif()

if(Qwt_INCLUDE_DIR AND EXISTS "${Qwt_INCLUDE_DIR}/qwt_global.h")
    file(STRINGS "${Qwt_INCLUDE_DIR}/qwt_global.h" _qwt_version_line
         REGEX "^#define[ \t]+QWT_VERSION_STR[ \t]+\"[0-9.]+\"")
    string(REGEX REPLACE ".*\"([0-9.]+)\".*" "\\1" Qwt_VERSION "${_qwt_version_line}")
endif()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Qwt
    REQUIRED_VARS Qwt_LIBRARY Qwt_INCLUDE_DIR
    VERSION_VAR Qwt_VERSION)

if(Qwt_FOUND AND NOT TARGET Qwt::Qwt)
    add_library(Qwt::Qwt SHARED IMPORTED)
    set_target_properties(Qwt::Qwt PROPERTIES
        IMPORTED_LOCATION "${Qwt_LIBRARY}"
        INTERFACE_INCLUDE_DIRECTORIES "${Qwt_INCLUDE_DIR}"
        INTERFACE_COMPILE_DEFINITIONS QWT_DLL
        INTERFACE_LINK_LIBRARIES "Qt6::Widgets;Qt6::Svg;Qt6::PrintSupport")
endif()
mark_as_advanced(Qwt_INCLUDE_DIR Qwt_LIBRARY)
