# cmake -DBUILD=<build folder> -DPROBE=<source> -DHEADER=<name> -DBUILDS=<yes|no> -P privateHeader.cmake
# Compiles one probe as the build would (its command in compile_commands.json,
# checked for syntax only) and expects it to build or, when the header lies in
# another library's private folder, to fail for want of that header.
file(READ ${BUILD}/compile_commands.json commands)
string(FIND "${commands}" "\"file\": \"${PROBE}\"" at)
if(at EQUAL -1)
    message(FATAL_ERROR "no compile command for ${PROBE} in ${BUILD}/compile_commands.json")
endif()
string(SUBSTRING "${commands}" 0 ${at} before)
string(FIND "${before}" "{" begin REVERSE)
string(SUBSTRING "${commands}" ${begin} -1 rest)
string(FIND "${rest}" "}" end)
math(EXPR end "${end} + 1")
string(SUBSTRING "${rest}" 0 ${end} entry)
string(JSON command GET "${entry}" command)
string(JSON directory GET "${entry}" directory)

# The compiler's own command without its outputs, for syntax only.
separate_arguments(words UNIX_COMMAND "${command}")
set(args)
set(skip_next FALSE)
foreach(word IN LISTS words)
    if(skip_next)
        set(skip_next FALSE)
    elseif(word STREQUAL "-o" OR word STREQUAL "-MT" OR word STREQUAL "-MF")
        set(skip_next TRUE)
    elseif(NOT word STREQUAL "-MD")
        list(APPEND args "${word}")
    endif()
endforeach()
# The compiler's words in English whatever the workstation's locale.
set(ENV{LC_ALL} C)
set(ENV{LANGUAGE} C)
execute_process(COMMAND ${args} -fsyntax-only WORKING_DIRECTORY ${directory}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)

if(BUILDS)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "including ${HEADER} does not build:\n${output}")
    endif()
elseif(result EQUAL 0)
    message(FATAL_ERROR "including ${HEADER} builds, though it is in another library's private folder")
elseif(NOT output MATCHES "${HEADER}: No such file or directory|'${HEADER}' file not found")
    message(FATAL_ERROR "including ${HEADER} fails, but not for want of it:\n${output}")
endif()
