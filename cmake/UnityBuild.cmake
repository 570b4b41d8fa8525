# The suite's own libraries and programs compile their sources in batches of
# eight: most of a source's compile time is parsing the Qt headers, which a
# batch parses once. Test programs (one source each) and benchmarks are left
# as they are. Switch it off for quicker rebuilds of a single edited file:
# -DVAPOMON_UNITY_BUILD=OFF.
option(VAPOMON_UNITY_BUILD "Compile the suite's libraries in batches of sources" ON)

# Sources that keep a helper under the same name as another source of their
# library, in an anonymous namespace or through a using-directive: they
# compile on their own, as a batch would put both side by side.
set(VAPOMON_UNITY_ALONE
    legacy/AnalogData.cpp
    legacy/Document.cpp
    main/hyvpanels/HyvStatusControls.cpp
    main/instrument/RgaV00Commands.cpp
    main/instrument/RgaZ20.cpp
    main/instrument/RgaZ20Commands.cpp
    main/instrument/RgaZ20Params.cpp
    main/scan/RunDataFile.cpp
    main/scanplots/AbstractPvsTPlot.cpp
    main/scanplots/DerivedPvstPlot.cpp
    main/scanplots/PvstPlot.cpp
    main/scanplots/SpectrumPlotItems.cpp
    main/servicetools/DetectorCalibrationDialog.cpp
    main/servicetools/PeakTunePane.cpp
    main/statusio/ServiceLEDSetup.cpp
    simulator/WorkerSet.cpp
)
list(TRANSFORM VAPOMON_UNITY_ALONE PREPEND ${CMAKE_SOURCE_DIR}/)

include(BuildDirectories)

# The programs and libraries defined in directory and the directories below it.
function(vapomon_unity_targets_in directory out)
    vapomon_directories_below(${directory} directories)
    set(targets "")
    foreach(dir IN LISTS directories)
        get_property(defined DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
        list(APPEND targets ${defined})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(vapomon_enable_unity_builds)
    if(NOT VAPOMON_UNITY_BUILD)
        return()
    endif()
    foreach(directory IN LISTS ARGN)
        vapomon_unity_targets_in(${CMAKE_SOURCE_DIR}/${directory} targets)
        foreach(target IN LISTS targets)
            get_target_property(type ${target} TYPE)
            if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
                continue()
            endif()
            set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
            get_target_property(sources ${target} SOURCES)
            get_target_property(sourceDir ${target} SOURCE_DIR)
            foreach(source IN LISTS sources)
                cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${sourceDir} OUTPUT_VARIABLE path)
                if(path IN_LIST VAPOMON_UNITY_ALONE)
                    set_source_files_properties(${path} TARGET_DIRECTORY ${target}
                                                PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
                endif()
            endforeach()
        endforeach()
    endforeach()
endfunction()
