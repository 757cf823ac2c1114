# Fails on an #include that runs against the layers:
#   src/<layer>   the module: the public header, its own layer and the layers
#                 below it only: platform, core, then setup and encode (side
#                 by side, neither including the other), then stream, then
#                 interface;
#   kit/          the caller's kit: the public header and the kit;
#   decoder/      the stream decoder, the independent check of the module's
#                 writers: nothing but itself;
#   system/       what the caller's side asks of the operating system:
#                 nothing but itself;
#   printpath/    the public header, the kit, the decoder, the system's parts
#                 and the print path, whose folders rank sources, stages, job;
#   inspection/   the public header, the kit, the decoder, the system's parts
#                 and the inspection (beside the print path: neither includes
#                 the other);
#   tools/        the programs: any of the above but the module's insides,
#                 and the folders of tools/;
# and on a build file of the caller's side, tests/ or bench/ that compiles a
# source of src/.
#   cmake -DROOT=<checkout> -P check_layers.cmake
if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<checkout> -P check_layers.cmake")
endif()

set(rank_platform 0)
set(rank_core 1)
set(rank_setup 2)
set(rank_encode 2)
set(rank_stream 3)
set(rank_interface 4)

# The libraries of the caller's side: what each may include besides itself.
set(allowed_kit inkband)
set(allowed_decoder "")
set(allowed_system "")
set(allowed_printpath inkband kit decoder system)
set(allowed_inspection inkband kit decoder system)
set(allowed_tools inkband kit decoder system printpath inspection)
set(caller_folders kit decoder system printpath inspection tools)

set(rank_printpath_sources 0)
set(rank_printpath_stages 1)
set(rank_printpath_job 2)

set(problems "")

function(included_folders file out)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  set(result "")
  foreach(line IN LISTS lines)
    if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      list(APPEND result "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE module_files RELATIVE ${ROOT} ${ROOT}/src/*.h ${ROOT}/src/*.cpp)
foreach(file IN LISTS module_files)
  string(REGEX MATCH "^src/([^/]+)/" _ "${file}")
  set(layer ${CMAKE_MATCH_1})
  if(NOT DEFINED rank_${layer})
    list(APPEND problems "${file} lies in src/${layer}, which is no layer")
    continue()
  endif()
  included_folders(${ROOT}/${file} includes)
  foreach(include IN LISTS includes)
    string(REGEX MATCH "^([^/]+)/" _ "${include}")
    set(folder ${CMAKE_MATCH_1})
    if(folder STREQUAL "inkband" OR folder STREQUAL layer)
      continue()
    endif()
    if(NOT DEFINED rank_${folder})
      list(APPEND problems "${file} includes \"${include}\", which is outside the module")
    elseif(rank_${folder} GREATER rank_${layer})
      list(APPEND problems "${file} includes \"${include}\", a layer above")
    elseif(rank_${folder} EQUAL rank_${layer})
      list(APPEND problems "${file} includes \"${include}\", a layer beside it")
    endif()
  endforeach()
endforeach()

set(caller_count 0)
foreach(library IN LISTS caller_folders)
  file(GLOB_RECURSE library_files RELATIVE ${ROOT} ${ROOT}/${library}/*.h ${ROOT}/${library}/*.cpp ${ROOT}/${library}/*.c)
  list(LENGTH library_files count)
  math(EXPR caller_count "${caller_count} + ${count}")
  foreach(file IN LISTS library_files)
    # A file of the print path ranks by its folder there.
    set(sub "")
    if(library STREQUAL "printpath")
      string(REGEX MATCH "^printpath/([^/]+)/" _ "${file}")
      set(sub ${CMAKE_MATCH_1})
      if(NOT DEFINED rank_printpath_${sub})
        list(APPEND problems "${file} lies in printpath/${sub}, which is no folder of the print path")
        continue()
      endif()
    endif()
    included_folders(${ROOT}/${file} includes)
    foreach(include IN LISTS includes)
      string(REGEX MATCH "^([^/]+)/" _ "${include}")
      set(folder ${CMAKE_MATCH_1})
      if(library STREQUAL "tools" AND folder AND IS_DIRECTORY ${ROOT}/tools/${folder})
        continue()
      endif()
      if(folder STREQUAL library)
        if(sub AND include MATCHES "^printpath/([^/]+)/")
          set(target ${CMAKE_MATCH_1})
          if(NOT DEFINED rank_printpath_${target})
            list(APPEND problems "${file} includes \"${include}\", which is no folder of the print path")
          elseif(rank_printpath_${target} GREATER rank_printpath_${sub})
            list(APPEND problems "${file} includes \"${include}\", a folder of the print path above its own")
          endif()
        endif()
        continue()
      endif()
      list(FIND allowed_${library} "${folder}" below)
      if(below GREATER_EQUAL 0)
        continue()
      endif()
      list(FIND caller_folders "${folder}" caller)
      if(caller GREATER_EQUAL 0)
        list(APPEND problems "${file} includes \"${include}\", a library above or beside ${library}/")
      elseif(DEFINED rank_${folder})
        list(APPEND problems "${file} includes \"${include}\", inside the module: the public header is its interface")
      else()
        list(APPEND problems "${file} includes \"${include}\", which ${library}/ may not include")
      endif()
    endforeach()
  endforeach()
endforeach()

file(GLOB_RECURSE build_files RELATIVE ${ROOT} ${ROOT}/kit/CMakeLists.txt ${ROOT}/decoder/CMakeLists.txt
     ${ROOT}/system/CMakeLists.txt
     ${ROOT}/printpath/CMakeLists.txt ${ROOT}/inspection/CMakeLists.txt ${ROOT}/tools/CMakeLists.txt
     ${ROOT}/tests/CMakeLists.txt ${ROOT}/bench/CMakeLists.txt ${ROOT}/fuzz/CMakeLists.txt)
foreach(file IN LISTS build_files)
  file(STRINGS ${ROOT}/${file} lines REGEX "src/[^ )]*\\.(cpp|c)")
  foreach(line IN LISTS lines)
    list(APPEND problems "${file} compiles a source of src/: ${line}")
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "includes that run against the layers:\n  ${text}")
endif()
list(LENGTH module_files modules)
message(STATUS "layers hold: ${modules} module files and ${caller_count} files of the caller's side include downward only")
