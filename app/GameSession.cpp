/*
 * Brings the game up on an open window, runs it one frame at a time and takes it down again.
 * Hooks, engine components and sound are in place before the boot starts. Each RunFrame needs an
 * EndFrame after it, and the drawn picture is read between the two.
 */
#include "app/GameSession.h"

#include "platform/DesktopWindow.h"
#include "platform/FrameLoop.h"
#include "platform/HttpClient.h"
#include "platform/scene/Input.h"
#include "platform/scene/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/EngineComponents.h"
#include "platform/ui/InputField.h"
#include "services/ButtonFeedback.h"
#include "services/LocalizingManager.h"
#include "services/SoundManager.h"

namespace wobble {

GameSession::GameSession(DesktopWindow& window) : window_(window) {
    InputField::on_text_input_active = [&window](bool active) { window.SetTextInput(active); };
    RegisterEngineComponents();
    SoundManager::InstallLinks();
    SoundManager::GetInstance();
    ButtonSfx::Install();
    ButtonHaptic::Create();
    boot_.Start();
    // CJK text takes the regional glyph forms of the language the game speaks.
    window.SetTextLanguage(LocalizingManager::GetCurrentLanguage());
    text_language_ = LocalizingManager::OnLanguageChanged.Add(
        [&window] { window.SetTextLanguage(LocalizingManager::GetCurrentLanguage()); });
}

GameSession::~GameSession() {
    text_language_ = ScopedConnection();
    // The scene goes first, while the sound and the managers its components may call still exist.
    World::Get().Reset();
    SoundManager::DestroyInstance();
    Button::on_any_press = nullptr;
    Button::on_any_release = nullptr;
    // This hook holds a reference to the window, so it must not outlive the session.
    InputField::on_text_input_active = nullptr;
    boot_.Stop();
}

void GameSession::RunFrame(HttpClient& http, FrameLoop& loop, double dt_sec) {
    Input::Get().BeginFrame();
    http.Poll();
    loop.Step(dt_sec);
    // Uses the loop's own step rather than dt_sec. A paused loop freezes the world, but the frame
    // is still drawn.
    if (!loop.Paused()) World::Get().Update(loop.DeltaTime());
    window_.Render();
}

void GameSession::EndFrame() {
    Input::Get().EndFrame();
    World::Get().EndFrame();
}

}  // namespace wobble
