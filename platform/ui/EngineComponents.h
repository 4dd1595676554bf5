#pragma once
// Makes every engine component usable in templates. Called once at start (and by tests).
namespace wobble {
void RegisterEngineComponents();
}
