# What the source checks share (check_boundaries.cmake, check_platform_macros.cmake).

# code_files(<var> <folder>): the files of code below `folder`.
function(code_files var folder)
  file(GLOB_RECURSE files "${folder}/*.h" "${folder}/*.hpp" "${folder}/*.cpp" "${folder}/*.c" "${folder}/*.inl"
       "${folder}/*.mm")
  set(${var} "${files}" PARENT_SCOPE)
endfunction()

# fail_on_problems(<var> <heading>): fails the check when the lines in `var` are not empty, with
# them printed plain first, one a line (an error message would wrap them).
function(fail_on_problems var heading)
  string(REPLACE ";" " " problems "${${var}}")
  if(problems)
    message(NOTICE "${heading}:\n${problems}")
    message(FATAL_ERROR "${heading} (listed above)")
  endif()
endfunction()
