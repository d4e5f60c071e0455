# cmake -DCHECK=<includeLayers.cmake> -DWORK=<scratch> -P includeLayersCatches.cmake
# The include check on a small tree of its own: it names each include against
# the layers and lets pass what the layers allow.
file(REMOVE_RECURSE ${WORK})
file(WRITE ${WORK}/interfaces/velk_lowest.h "#pragma once\n")
file(WRITE ${WORK}/platform/lib/platformPart.h "#pragma once\n#include \"velk_lowest.h\"\n")
file(WRITE ${WORK}/platform/lib/platformPart.cpp "#include \"platformPart.h\"\n#include \"hostPart.h\"\n")
file(WRITE ${WORK}/scriptor/scriptorPart.cpp "#include \"platformPart.h\"\n#include \"chroniclePart.h\"\n")
file(WRITE ${WORK}/chronicle/sub/chroniclePart.h "#pragma once\n")
file(WRITE ${WORK}/chronicle/chronicleUser.cpp "#include \"chroniclePart.h\"\n#include <QString>\n")
file(WRITE ${WORK}/host/hostPart.h "#pragma once\n#include \"platformPart.h\"\n#include \"chroniclePart.h\"\n")

execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE=${WORK} -P ${CHECK}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
string(REGEX REPLACE "[ \n]+" " " output "${output}")
if(result EQUAL 0)
    message(FATAL_ERROR "the check let includes against the layers pass: ${output}")
endif()
foreach(fault
        "platform/lib/platformPart.cpp includes host/hostPart.h, of a higher layer"
        "scriptor/scriptorPart.cpp includes chronicle/sub/chroniclePart.h, of another part of its layer")
    string(FIND "${output}" "${fault}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the check does not say \"${fault}\": ${output}")
    endif()
endforeach()
foreach(allowed
        "host/hostPart.h includes"
        "chronicle/chronicleUser.cpp includes"
        "platform/lib/platformPart.h includes")
    string(FIND "${output}" "${allowed}" at)
    if(NOT at EQUAL -1)
        message(FATAL_ERROR "the check names an include the layers allow (${allowed}): ${output}")
    endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
