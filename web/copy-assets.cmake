# Copies the asset pack from FROM into TO: every picture, sound and particle file the
# generator wrote (particle files name pictures of their own), not its contact sheet. Then
# the list of them, names.txt, last: the list the page fetches and the stamp of this step.
file(GLOB files RELATIVE ${FROM} ${FROM}/*.png ${FROM}/*.mp3 ${FROM}/*.plist)
list(REMOVE_ITEM files contact_sheet.png)
list(SORT files)
file(REMOVE_RECURSE ${TO})
file(MAKE_DIRECTORY ${TO})
foreach(name ${files})
    file(COPY_FILE ${FROM}/${name} ${TO}/${name})
endforeach()
list(JOIN files "\n" text)
file(WRITE ${TO}/names.txt "${text}\n")
