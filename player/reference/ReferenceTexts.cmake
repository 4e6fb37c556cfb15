# The reference's hand-written texts, compiled into the player: one beside each behaviour's code
# and one beside the Portals Manager's, plus the reference's opening text. `kinemora info
# --markdown` merges them with what the module declares (player/reference/Reference.cpp); editing a text
# reconfigures, and `./dev.sh docs` writes docs/behaviors.md again.
set(KINEMORA_REFERENCE_TEXTS
  behaviors/Behaviors.md
  behaviors/animation/PlayAnimation3dEntity.md
  behaviors/animation/PlayGlobalAnimation.md
  behaviors/animation/SetAnimationStepEntity.md
  behaviors/animation/SetGlobalAnimationStep.md
  behaviors/basic/AddChild.md
  behaviors/basic/GetEulerOrientation.md
  behaviors/basic/Rotate.md
  behaviors/basic/RotateAround.md
  behaviors/basic/Scale.md
  behaviors/basic/SetEulerOrientation.md
  behaviors/basic/SetLocalMatrix.md
  behaviors/basic/SetOrientation.md
  behaviors/basic/SetParent.md
  behaviors/basic/SetPosition.md
  behaviors/basic/SetQuaternionOrientation.md
  behaviors/basic/SetScale.md
  behaviors/basic/SetWorldMatrix.md
  behaviors/basic/Translate.md
  behaviors/constraint/Billboard.md
  behaviors/constraint/KeepAtConstantDistance.md
  behaviors/constraint/LookAt.md
  behaviors/constraint/LookAtPos.md
  behaviors/constraint/Mimic.md
  behaviors/curve/AddControlPoint.md
  behaviors/curve/CurveFollow.md
  behaviors/curve/GetControlPointProperties.md
  behaviors/curve/GetCurveProperties.md
  behaviors/curve/PositionOnCurve.md
  behaviors/curve/RemoveControlPoint.md
  behaviors/curve/SetControlPointProperties.md
  behaviors/curve/SetCurveProperties.md
  behaviors/movement/MoveTo.md
  behaviors/portals/PortalManagement.md
  behaviors/portals/SetPortal.md
  portals/PortalsManager.md)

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
