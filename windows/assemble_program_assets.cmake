# Lays out the program's asset folder (the engine's data/toolkit_assets) from the app's
# assets and the fonts it ships. Run in script mode at build:
#   cmake -DSOURCE=<app/assets> -DDEST=<data/toolkit_assets> -DRALEWAY=<font folder>
#         -DICON_FONT=<ttf> -DICON_FONT_LICENCE=<text> -DSTAMP=<file> -P assemble_program_assets.cmake
# The app's images keep their names below the folder ("assets/icons/launch.png" is
# DEST/assets/icons/launch.png); everything else (translations, tray icons, font licences)
# lies directly in it, where the app and the runner read it. Files are copied only when
# they changed.
cmake_minimum_required(VERSION 3.21)

foreach(var SOURCE DEST RALEWAY ICON_FONT ICON_FONT_LICENCE STAMP)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "assemble_program_assets: ${var} is not set")
  endif()
endforeach()

# An older run linked the folder to the source tree; copying through that link would write
# into the checkout.
if(IS_SYMLINK "${DEST}")
  file(REMOVE "${DEST}")
endif()

function(copy_into from to)
  get_filename_component(folder "${to}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  file(COPY_FILE "${from}" "${to}" ONLY_IF_DIFFERENT)
endfunction()

# The folders of images, named by the widgets from the app's folder.
set(image_folders images icons flags)
file(GLOB_RECURSE files RELATIVE "${SOURCE}" "${SOURCE}/*")
foreach(file IN LISTS files)
  # Tests and the dot files of fetched sets (their ignore lists and version stamps) stay behind.
  if(file MATCHES "^tests/" OR file MATCHES "(^|/)\\.")
    continue()
  endif()
  string(REGEX REPLACE "/.*" "" top "${file}")
  if(top IN_LIST image_folders)
    copy_into("${SOURCE}/${file}" "${DEST}/assets/${file}")
  else()
    copy_into("${SOURCE}/${file}" "${DEST}/${file}")
  endif()
endforeach()

# The app's typeface, with its licence.
file(GLOB raleway_files "${RALEWAY}/*.ttf" "${RALEWAY}/OFL.txt")
if(NOT raleway_files)
  message(WARNING "assemble_program_assets: no Raleway in ${RALEWAY} (run scripts/setup-fonts); "
                  "the program falls back to the system's fonts")
endif()
foreach(file IN LISTS raleway_files)
  get_filename_component(name "${file}" NAME)
  copy_into("${file}" "${DEST}/fonts/raleway/${name}")
endforeach()

# The icon font, from its Debian package, with the package's licence statement.
if(EXISTS "${ICON_FONT}")
  copy_into("${ICON_FONT}" "${DEST}/fonts/material-icons/MaterialIcons-Regular.ttf")
  if(EXISTS "${ICON_FONT_LICENCE}")
    copy_into("${ICON_FONT_LICENCE}" "${DEST}/fonts/material-icons/LICENSE")
  endif()
else()
  message(WARNING "assemble_program_assets: no icon font at ${ICON_FONT} (run scripts/setup)")
endif()

file(TOUCH "${STAMP}")
