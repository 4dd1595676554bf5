#pragma once
// The popup layer, back stack, world and input as tests of popups need them: emptied, and stepped one
// frame at a time the way the app steps them.
#include "platform/scene/Input.h"
#include "platform/scene/World.h"
#include "shell/BackManager.h"
#include "shell/PopupManager.h"

namespace wobble::test {

inline void ResetPopupWorld() {
    PopupManager::Reset();
    BackManager::Reset();
    World::Get().Reset();
    Input::Get().Reset();
}

inline void StepPopupFrame(float dt_sec = 1.0f / 60) {
    Input::Get().BeginFrame();
    World::Get().Update(dt_sec);
    Input::Get().EndFrame();
    World::Get().EndFrame();
}

}  // namespace wobble::test
