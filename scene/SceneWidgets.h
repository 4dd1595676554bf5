#pragma once
// Makes the screen widgets usable in templates: "GameHud", "UIBar", "ScrollRectHandler", "AutoScroller",
// "MovieClipObject", "AnimationEventHandler", "AnimatorAutoPlay", "EndingPet", "BtnEnable",
// "ToggledObjects", "RigidbodyDrag", "RigidbodyDragSpring", "DestructableRigidBody", and the engine's
// "RigidBody". Field names are listed at each loader. Called once at start (and by tests).
namespace wobble {
void RegisterSceneWidgets();
}
