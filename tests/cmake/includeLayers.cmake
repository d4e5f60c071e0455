# cmake -DSOURCE=<tree> -P includeLayers.cmake
# The layers of the system, lowest first. A file may include the headers of
# its own part and of the layers below it; the parts of one layer know
# nothing of each other. The tests, benchmarks, fuzz targets and tools stand
# above every layer and are not checked.
set(layers
    "interfaces"                  # what the platform layers declare
    "platform"                    # their embedded default
    "scriptor chronicle facility" # the two control plug-ins; the facility service and its drivers
    "host designer")              # the panel host; the designer's plug-in

set(part_layer)
set(parts)
set(level 0)
foreach(layer IN LISTS layers)
    string(REPLACE " " ";" names "${layer}")
    foreach(name IN LISTS names)
        list(APPEND parts ${name})
        set(layer_of_${name} ${level})
    endforeach()
    math(EXPR level "${level} + 1")
endforeach()

# Every header of the layered parts, by file name: a quoted include names a
# header by its file name, found on the including target's include path.
set(sources)
foreach(part IN LISTS parts)
    if(IS_DIRECTORY ${SOURCE}/${part})
        file(GLOB_RECURSE found RELATIVE ${SOURCE} ${SOURCE}/${part}/*.h ${SOURCE}/${part}/*.cpp)
        list(APPEND sources ${found})
    endif()
endforeach()
foreach(file IN LISTS sources)
    get_filename_component(name ${file} NAME)
    string(MAKE_C_IDENTIFIER "${name}" key)
    list(APPEND where_${key} ${file})
endforeach()

set(faults)
foreach(file IN LISTS sources)
    string(REGEX MATCH "^[^/]+" part ${file})
    get_filename_component(folder ${file} DIRECTORY)
    file(STRINGS ${SOURCE}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
        if(EXISTS ${SOURCE}/${folder}/${included})
            continue() # beside the file: its own part
        endif()
        get_filename_component(name ${included} NAME)
        string(MAKE_C_IDENTIFIER "${name}" key)
        foreach(target IN LISTS where_${key})
            string(REGEX MATCH "^[^/]+" target_part ${target})
            if(target_part STREQUAL part)
                continue()
            endif()
            if(layer_of_${target_part} GREATER layer_of_${part})
                list(APPEND faults "${file} includes ${target}, of a higher layer")
            elseif(layer_of_${target_part} EQUAL layer_of_${part})
                list(APPEND faults "${file} includes ${target}, of another part of its layer")
            endif()
        endforeach()
    endforeach()
endforeach()

if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "includes against the layers:\n  ${text}")
endif()
list(LENGTH sources count)
message(STATUS "${count} files, every include within its layer or below")
