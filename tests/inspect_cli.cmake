# inkband-inspect on the command line: exit status 0 for a complete job, 1
# for a stream that is not one, 2 for a command line or file it cannot use,
# with the option and value, or the file and the system's reason, named.
#   cmake -DINSPECT=<inkband-inspect> -DWORK=<scratch dir> -P inspect_cli.cmake
if(NOT INSPECT OR NOT WORK)
  message(FATAL_ERROR "usage: cmake -DINSPECT=<inkband-inspect> -DWORK=<dir> -P inspect_cli.cmake")
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# A standard job of entry D: the job header (8 lines a band), the plane set
# K, one band whose line 0 holds the byte 11.
set(header "\\033(I\\001\\000\\001\\033(J\\001\\000\\010")
execute_process(COMMAND printf "${header}\\033(L\\001\\000K\\033(F\\012\\000\\000\\021\\200\\200\\200\\200\\200\\200\\200\\200"
                OUTPUT_FILE ${WORK}/job.prn)
execute_process(COMMAND printf "${header}" OUTPUT_FILE ${WORK}/header.prn)
file(WRITE ${WORK}/empty.prn "")
file(WRITE ${WORK}/job.json [[{"format": "inkband page index", "version": 1, "formFeed": false,
  "pages": [{"offset": 0, "entry": "D", "width": 16, "lines": 8}]}]])
file(WRITE ${WORK}/bad.json "{\"format\": \"inkband page index\"")

set(failures "")
# check(<name> <status> <regex> <args>...): the regex is matched against
# standard output for status 0 and 1, standard error for 2.
function(check name status regex)
  execute_process(COMMAND ${INSPECT} ${ARGN} RESULT_VARIABLE got OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(status EQUAL 2)
    set(text "${err}")
  else()
    set(text "${out}")
  endif()
  if(NOT got EQUAL status OR NOT text MATCHES "${regex}")
    set(failures "${failures}\n${name}: exit ${got} (want ${status}), output:\n${out}${err}" PARENT_SCOPE)
  endif()
endfunction()

check("help" 0 "Usage: inkband-inspect \\[OPTIONS\\] FILE" --help)
check("version" 0 "^inkband-inspect [0-9]+\\.[0-9]+\\.[0-9]+" --version)
check("a complete job" 0 "job.prn: complete: a standard job of 1 page" ${WORK}/job.prn)
check("with its index" 0 "page 1: offset 0, 33 bytes, entry D, 16 x 8 pixels" --index=${WORK}/job.json ${WORK}/job.prn)
check("a bare job header" 1 "incomplete at offset 12: " ${WORK}/header.prn)
check("an empty file" 1 "empty: 0 bytes hold no job" ${WORK}/empty.prn)
check("a folder" 2 "cannot read .*: Is a directory" ${WORK})
check("a missing file" 2 "cannot read .*missing.prn: No such file or directory" ${WORK}/missing.prn)
check("an index that is no JSON" 2 "bad.json: not a JSON document" --index ${WORK}/bad.json ${WORK}/job.prn)
check("a scale that is no number" 2 "--scale: '4x' is not a whole number from 1 to 1000" --png ${WORK}/p --entry D --scale 4x ${WORK}/job.prn)
check("a scale of 0" 2 "--scale: '0' is not a whole number from 1 to 1000" --png ${WORK}/p --entry D --scale=0 ${WORK}/job.prn)
check("a scale that wraps" 2 "--scale: '4294967298' is not a whole number from 1 to 1000" --png ${WORK}/p --entry D --scale 4294967298 ${WORK}/job.prn)
check("no entry" 2 "--entry: 'Z' is no mode entry" --entry Z ${WORK}/job.prn)
check("pictures without the planes' format" 2 "--png needs --index or --entry" --png ${WORK}/p ${WORK}/job.prn)
check("planes without pictures" 2 "--planes requires --png" --planes ${WORK}/job.prn)
check("pictures into a file" 2 "cannot make the folder" --png ${WORK}/job.json --entry D ${WORK}/job.prn)
check("an option it does not know" 2 "--page-start" --page-start 0 ${WORK}/job.prn)
check("a reference that is no PNG" 2 "--compare: cannot read .*job.json: it is not a PNG file" --entry D --compare ${WORK}/job.json ${WORK}/job.prn)
check("a missing reference" 2 "--compare: cannot read .*missing.png: No such file or directory" --entry D --compare ${WORK}/missing.png ${WORK}/job.prn)
check("a comparison without the planes' format" 2 "--compare needs --index or --entry" --compare ${WORK}/job.json ${WORK}/job.prn)
check("a comparison with pictures" 2 "--png excludes --compare" --entry D --png ${WORK}/p --compare ${WORK}/job.json ${WORK}/job.prn)
check("a resolution without a comparison" 2 "--dpi requires --compare" --dpi 360 ${WORK}/job.prn)
check("a resolution that is no number" 2 "--dpi: '36o' is not a whole number" --entry D --compare ${WORK}/job.json --dpi 36o ${WORK}/job.prn)
check("pictures" 0 "wrote 2 pictures to" --entry D --png ${WORK}/p --planes ${WORK}/job.prn)
foreach(picture page-0001.png page-0001-0-K.png)
  if(NOT EXISTS ${WORK}/p/${picture})
    set(failures "${failures}\npictures: no ${picture}")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
