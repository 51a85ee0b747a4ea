# Copies the asset pack from FROM into TO/assets: every picture, sound and particle file the
# generator wrote (particle files name pictures of their own), not its contact sheet; and the
# pack's icons into TO/icons, for the manifest and the page's own use. The game loads none of
# the icons.
file(GLOB files RELATIVE ${FROM} ${FROM}/*.png ${FROM}/*.mp3 ${FROM}/*.plist)
list(REMOVE_ITEM files contact_sheet.png)
file(REMOVE_RECURSE ${TO}/assets ${TO}/icons)
file(MAKE_DIRECTORY ${TO}/assets ${TO}/icons)
foreach(name ${files})
    file(COPY_FILE ${FROM}/${name} ${TO}/assets/${name})
endforeach()
file(GLOB icons RELATIVE ${FROM}/icons ${FROM}/icons/*.png ${FROM}/icons/*.svg)
if(NOT icons)
    message(FATAL_ERROR "${FROM}/icons holds no icons: the asset pack draws them")
endif()
foreach(name ${icons})
    file(COPY_FILE ${FROM}/icons/${name} ${TO}/icons/${name})
endforeach()
