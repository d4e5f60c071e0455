# cmake -DSOURCE=<tree> -DPART=<folder> -DWORK=<scratch> -DGENERATOR=<g> -P missingPart.cmake
# Copies the tree without PART/CMakeLists.txt and expects its configuration
# to stop with CMake's message about that folder.
file(REMOVE_RECURSE ${WORK})
foreach(entry CMakeLists.txt interfaces platform scriptor chronicle host tests bench tools demo)
    file(COPY ${SOURCE}/${entry} DESTINATION ${WORK}/tree)
endforeach()
file(REMOVE ${WORK}/tree/${PART}/CMakeLists.txt)

execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${WORK}/tree -B ${WORK}/build -G ${GENERATOR} -DVELK_BENCH=OFF
    RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
string(REGEX REPLACE "[ \n]+" " " errors "${errors}")
if(result EQUAL 0)
    message(FATAL_ERROR "configured without ${PART}/CMakeLists.txt")
endif()
if(NOT errors MATCHES "directory ${WORK}/tree/${PART} does not contain a CMakeLists.txt file")
    message(FATAL_ERROR "configure failed, but does not name ${PART}: ${errors}")
endif()
file(REMOVE_RECURSE ${WORK})
