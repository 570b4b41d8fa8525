# Every directory of the build below dir, itself included, in the order
# they were added.
function(vapomon_directories_below dir out)
    set(found ${dir})
    get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(child IN LISTS children)
        vapomon_directories_below(${child} below)
        list(APPEND found ${below})
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()
