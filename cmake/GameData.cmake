# Building the data trees the player runs: the game's Lua texts in their packaged form (tools/datapack: a 7z
# archive of the text, AES-256 encrypted with the asset key), other files as they are, and the two key
# settings the game reads at start-up.
#
# game_data_tree(<target> SOURCE <dir> OUTPUT <dir> ASSET_KEY <file> USER_KEY <file>
#                [PACK <file>...] [COPY <file>...])
#
#   SOURCE     the sources, in readable form
#   OUTPUT     the tree's data folder (the player's DATA_DIR followed by "data")
#   ASSET_KEY  file of 64 hex digits: the key the PACK files are packed with, copied to OUTPUT/asset.key
#   USER_KEY   file of 64 hex digits: the key of the save files, copied to OUTPUT/user.key
#   PACK       Lua texts, relative to SOURCE, packed to the same relative name under OUTPUT
#   COPY       files, relative to SOURCE, copied to the same relative name under OUTPUT
#
# The custom target <target> (built by default) brings the tree up to date; a file is remade when its source,
# the key or datapack changes. Later steps (assets) add their outputs to the same tree with their own targets.
function(game_data_tree target)
  cmake_parse_arguments(ARG "" "SOURCE;OUTPUT;ASSET_KEY;USER_KEY" "PACK;COPY" ${ARGN})
  foreach(required SOURCE OUTPUT ASSET_KEY USER_KEY)
    if(NOT ARG_${required})
      message(FATAL_ERROR "game_data_tree(${target}): ${required} is required")
    endif()
  endforeach()
  set(outputs "")
  foreach(rel ${ARG_PACK})
    set(out "${ARG_OUTPUT}/${rel}")
    get_filename_component(dir "${out}" DIRECTORY)
    get_filename_component(entry "${rel}" NAME)
    add_custom_command(OUTPUT "${out}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${dir}"
      COMMAND datapack pack --key-file "${ARG_ASSET_KEY}" "${ARG_SOURCE}/${rel}" "${out}" --entry "${entry}"
      DEPENDS datapack "${ARG_SOURCE}/${rel}" "${ARG_ASSET_KEY}"
      COMMENT "Packing ${rel}"
      VERBATIM)
    list(APPEND outputs "${out}")
  endforeach()
  foreach(rel ${ARG_COPY})
    set(out "${ARG_OUTPUT}/${rel}")
    add_custom_command(OUTPUT "${out}"
      COMMAND ${CMAKE_COMMAND} -E copy "${ARG_SOURCE}/${rel}" "${out}"
      DEPENDS "${ARG_SOURCE}/${rel}"
      VERBATIM)
    list(APPEND outputs "${out}")
  endforeach()
  foreach(key ASSET_KEY USER_KEY)
    if(key STREQUAL "ASSET_KEY")
      set(out "${ARG_OUTPUT}/asset.key")
    else()
      set(out "${ARG_OUTPUT}/user.key")
    endif()
    add_custom_command(OUTPUT "${out}"
      COMMAND ${CMAKE_COMMAND} -E copy "${ARG_${key}}" "${out}"
      DEPENDS "${ARG_${key}}"
      VERBATIM)
    list(APPEND outputs "${out}")
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${outputs})
endfunction()
