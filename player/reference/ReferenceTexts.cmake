# The reference's hand-written texts, compiled into the player: the reference's opening text
# (behaviors/Behaviors.md), the text beside each behaviour's code (every other .md under
# behaviors/) and the one beside the Portals Manager's (portals/). `kinemora info --markdown`
# merges them with what the module declares (player/reference/Reference.cpp); adding or editing
# a text reconfigures, and `./dev.sh docs` writes docs/behaviors.md again.
file(GLOB_RECURSE KINEMORA_REFERENCE_TEXTS RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/behaviors/*.md
  ${PROJECT_SOURCE_DIR}/portals/*.md)

# Each text becomes an array of its bytes, and a table names them by their path.
set(KINEMORA_REFERENCE_TEXT_ARRAYS "")
set(KINEMORA_REFERENCE_TEXT_TABLE "")
set(index 0)
foreach(text IN LISTS KINEMORA_REFERENCE_TEXTS)
  set(path ${PROJECT_SOURCE_DIR}/${text})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
  file(READ ${path} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND KINEMORA_REFERENCE_TEXT_ARRAYS "const unsigned char TEXT_${index}[] = {${bytes}};\n")
  string(APPEND KINEMORA_REFERENCE_TEXT_TABLE "    {\"${text}\", TEXT_${index}, sizeof TEXT_${index}},\n")
  math(EXPR index "${index} + 1")
endforeach()
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/ReferenceTexts.inc.in ${CMAKE_CURRENT_BINARY_DIR}/ReferenceTexts.inc @ONLY)
