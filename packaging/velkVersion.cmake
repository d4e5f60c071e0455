# The packages' version and changelog, from git: 0.1.0+git<commits>.<commit>,
# and a changelog entry that names the commit and its latest changes. Outside
# a git checkout: 0.1.0 with an entry that says so.
find_package(Git QUIET)
set(VELK_VERSION 0.1.0)
set(changes "  * Built outside a git checkout.")
set(date "Thu, 01 Jan 1970 00:00:00 +0000")
if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-list --count HEAD WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
        OUTPUT_VARIABLE count OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
    if(NOT failed)
        execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%h WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
            OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE)
        execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%aD WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
            OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE)
        execute_process(COMMAND ${GIT_EXECUTABLE} log -20 --format=%s WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
            OUTPUT_VARIABLE subjects OUTPUT_STRIP_TRAILING_WHITESPACE)
        set(VELK_VERSION 0.1.0+git${count}.${commit})
        string(REPLACE "\n" ";" subjects "${subjects}")
        set(changes "  * Built from commit ${commit}. Its latest changes:")
        # Each subject as an item of its own, wrapped to Debian's 80 columns.
        foreach(subject IN LISTS subjects)
            string(REPLACE " " ";" words "${subject}")
            set(line "    -")
            foreach(word IN LISTS words)
                string(LENGTH "${line} ${word}" length)
                if(length GREATER 78 AND NOT line MATCHES "^ +-?$")
                    string(APPEND changes "\n${line}")
                    set(line "     ")
                endif()
                string(APPEND line " ${word}")
            endforeach()
            string(APPEND changes "\n${line}")
        endforeach()
    endif()
endif()
set(VELK_CHANGELOG ${CMAKE_CURRENT_BINARY_DIR}/changelog)
set(VELK_CHANGELOG_GZ ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
file(WRITE ${VELK_CHANGELOG} "velk (${VELK_VERSION}) bookworm; urgency=medium

${changes}

 -- VELK panel controls <velk-maintainers@velk.example.org>  ${date}
")
execute_process(COMMAND gzip -9nf ${VELK_CHANGELOG})
