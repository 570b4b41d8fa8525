# The folders of the suite as layers (the order is VAPOMON_LAYERS in the
# top-level CMakeLists.txt). A library of a layer folder that is included as
# "<folder>/Header.h" (the folders of main/ and the simulators) shows its
# dependents that folder only: its public include root holds the one entry
# "<folder>", so a target sees the headers of what it links and nothing else.
# The manifest lists every program and library with its folder, links (its
# own and those it hands to its dependents) and sources for the layer_check
# test.

include(BuildDirectories)

function(vapomon_apply_layers manifest)
    set(text "root\t${PROJECT_SOURCE_DIR}\n")
    foreach(layer IN LISTS VAPOMON_LAYERS)
        string(APPEND text "layer\t${layer}\n")
    endforeach()

    vapomon_directories_below(${PROJECT_SOURCE_DIR} directories)
    foreach(dir IN LISTS directories)
        file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${dir})
        # Tests and benchmarks use every layer; they are no layer themselves.
        if(folder STREQUAL "" OR folder MATCHES "^(tests|bench)(/|$)")
            continue()
        endif()
        # Graphora and Tessel are included by bare header names from their
        # own include directory; the program's own folder holds main() only.
        set(include_root "")
        if(folder IN_LIST VAPOMON_LAYERS AND NOT folder MATCHES "^(plot|legacy|main)$")
            cmake_path(GET folder FILENAME name)
            set(include_root ${CMAKE_BINARY_DIR}/include-roots/${name})
            file(MAKE_DIRECTORY ${include_root})
            file(CREATE_LINK ${dir} ${include_root}/${name} SYMBOLIC)
        endif()
        get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
            get_target_property(type ${target} TYPE)
            if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|EXECUTABLE|INTERFACE_LIBRARY)$")
                continue()
            endif()
            if(include_root AND type STREQUAL "EXECUTABLE")
                target_include_directories(${target} PRIVATE ${include_root})
            elseif(include_root AND type STREQUAL "INTERFACE_LIBRARY")
                target_include_directories(${target} INTERFACE $<BUILD_INTERFACE:${include_root}>)
            elseif(include_root)
                target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${include_root}>)
            endif()
            string(APPEND text "target\t${target}\t${folder}\n")
            # Links as written, generator expressions included: the check
            # reads the ones that name a library and refuses the others.
            get_target_property(links ${target} LINK_LIBRARIES)
            foreach(link IN LISTS links)
                if(link)
                    string(APPEND text "link\t${target}\t${link}\n")
                endif()
            endforeach()
            # An INTERFACE link names a library only for the dependents; a
            # PUBLIC one is listed in both properties.
            get_target_property(interface_links ${target} INTERFACE_LINK_LIBRARIES)
            foreach(link IN LISTS interface_links)
                if(link)
                    string(APPEND text "interface\t${target}\t${link}\n")
                endif()
            endforeach()
            get_target_property(sources ${target} SOURCES)
            foreach(source IN LISTS sources)
                if(source MATCHES "\\$<" OR NOT source MATCHES "\\.(h|hpp|c|cpp)$")
                    continue()
                endif()
                cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} NORMALIZE)
                cmake_path(IS_PREFIX CMAKE_BINARY_DIR ${source} generated)
                if(NOT generated)
                    string(APPEND text "source\t${target}\t${source}\n")
                endif()
            endforeach()
        endforeach()
    endforeach()
    file(CONFIGURE OUTPUT ${manifest} CONTENT "${text}" @ONLY)
endfunction()
