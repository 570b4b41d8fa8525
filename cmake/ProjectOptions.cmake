# Compiler settings shared by every target of the suite.

option(VAPOMON_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(VAPOMON_WERROR "Treat compiler warnings as errors" OFF)

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    # Precompiled headers need these to be cache hits.
    set(CMAKE_CXX_COMPILER_LAUNCHER
        ${CMAKE_COMMAND} -E env
        "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
        ${CCACHE_PROGRAM})
endif()

# GNU gold links the suite's programs three to four times faster than the
# default linker, and most of a build's links are test programs.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=gold" VAPOMON_HAVE_GOLD)
if(VAPOMON_HAVE_GOLD)
    add_link_options(-fuse-ld=gold)
endif()

add_compile_options(-Wall -Wextra)
if(VAPOMON_WERROR)
    add_compile_options(-Werror)
endif()

# Source file, line and function reach the log also in release builds.
add_compile_definitions(QT_MESSAGELOGCONTEXT)
# ... named relative to the checkout, so that neither the log nor the
# binaries carry the folder the suite was built in.
# GCC tries the last map first: the build folder may lie inside the checkout.
add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=" "-ffile-prefix-map=${PROJECT_BINARY_DIR}/=")
# Build-tree programs find the suite's libraries relative to themselves.
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)

if(VAPOMON_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

# Precompiled Qt headers for a target; widgets adds the widget headers.
function(vapomon_precompile target)
    cmake_parse_arguments(PCH "WIDGETS" "" "" ${ARGN})
    set(headers <QObject> <QString> <QByteArray> <QList> <QMap> <QHash> <QVariant>
                <QDebug> <QTimer> <QJsonObject> <QJsonArray> <QJsonDocument> <QRegularExpression>)
    if(PCH_WIDGETS)
        list(APPEND headers <QWidget> <QDialog> <QLabel> <QLayout> <QPushButton> <QComboBox> <QAction> <QMenu>)
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
