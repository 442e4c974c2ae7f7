# Lays out a portable folder (the executable, the help file norvessa.html,
# sound/ and ClipsData.db side by side) from the installed tree of the build.
#   cmake -DPROGRAM=<tree> -DBINDIR=bin -DDATADIR=share/norvessa -DDEST=<folder> [-DFRESH=ON]
#     -P PortableFolder.cmake
# The executable, the help file and the sounds are replaced; an existing ClipsData.db holds the
# user's history and is kept unless FRESH (a folder only tests use).
foreach(var PROGRAM BINDIR DATADIR DEST)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "PortableFolder.cmake: ${var} is not set")
  endif()
endforeach()

set(data ${PROGRAM}/${DATADIR})
file(MAKE_DIRECTORY ${DEST}/sound)

# Written beside and renamed into place: a copy of the program running from the
# folder keeps its executable, and nobody sees a half-written file.
function(replace_file from to)
  get_filename_component(dir ${to} DIRECTORY)
  get_filename_component(name ${to} NAME)
  file(COPY_FILE ${from} ${dir}/.${name}.new)
  file(RENAME ${dir}/.${name}.new ${to})
endfunction()

replace_file(${PROGRAM}/${BINDIR}/norvessa ${DEST}/norvessa)
# The help file, installed to share/doc/norvessa/ beside the data folder.
get_filename_component(share ${DATADIR} DIRECTORY)
replace_file(${PROGRAM}/${share}/doc/norvessa/norvessa.html ${DEST}/norvessa.html)
foreach(sound ok.wav fail.wav)
  replace_file(${data}/sound/${sound} ${DEST}/sound/${sound})
endforeach()
if(FRESH OR NOT (EXISTS ${DEST}/ClipsData.db OR IS_SYMLINK ${DEST}/ClipsData.db))
  replace_file(${data}/ClipsData.db ${DEST}/ClipsData.db)
  file(CHMOD ${DEST}/ClipsData.db PERMISSIONS OWNER_READ OWNER_WRITE)
endif()
